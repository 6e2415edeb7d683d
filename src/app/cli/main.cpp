#include "app/cli/cli_app.h"

int main(int argc, char** argv) {
    return selvane::cli::cli_main(argc, argv);
}
