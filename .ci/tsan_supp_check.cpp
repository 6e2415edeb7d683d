// A race of our own, reached from a Qt timer: ThreadSanitizer must report it
// under .ci/tsan-qt.supp. .ci/run builds and runs this to make sure the Qt
// suppressions never grow wide enough to hide such races again.
#include <QCoreApplication>
#include <QTimer>

#include <thread>

int shared_value = 0;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread writer([] { shared_value = 1; });
    QTimer::singleShot(10, [&] {
        shared_value = 2; // unsynchronised with the writer: the race
        writer.join();
        app.quit();
    });
    return app.exec();
}
