// selvane: the operator's window program. The adapter comes from
// SELVANE_ADAPTER ("usb", "usb:serial=SERIAL", "usb:path=BUS-PORT.PORT..." or
// "sim:FILE", with SELVANE_ADAPTER_STRICT), the bus's name from
// SELVANE_BUS_ID and telegram batching from SELVANE_BURST, so the command
// line carries only the mode switch (and --version).

#include "app/adapter_setting.h"
#include "app/bus_id_choice.h"
#include "app/version.h"
#include "bus/bus_burst.h"
#include "diag/report.h"
#include "diag/term.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "link/usb_access_notice.h"
#include "operator/bus_identity.h"
#include "operator/settings.h"
#include "ui/gui_report_sink.h"
#include "ui/gui_sound_sink.h"
#include "ui/windows.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace selvane;

int main(int argc, char** argv) {
    // Before the toolkit starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("selvane %s\n", selvane_version());
        return 0;
    }
    QApplication app(argc, argv); // takes the toolkit's own options out of argv
    QApplication::setApplicationName("Selvane");
    app.setQuitOnLastWindowClosed(false); // the clipboard window may outlive the main window

    ui::GuiReportSink reports;
    ui::set_gui_report_sink(&reports);
    ui::GuiSoundSink sounds;
    set_sound_sink(&sounds);

    std::string error;
    auto setting = parse_adapter_setting(adapter_setting_from_env(), error);
    if (!setting) {
        err_report(ERR_ERROR, "%s", error.c_str());
        return -1;
    }
    const std::string bus = bus_id_from_env();
    if (!bus.empty() && !(error = bus_id_problem(bus)).empty()) {
        err_report(ERR_ERROR, "%s", error.c_str());
        return -1;
    }
    auto backend = make_adapter_backend(*setting);
    if (!backend) return -1;
    bus_set_burst(burst_setting_from_env());

    // An adapter this account may not open is named in the terminal list
    // too (the engine start opens the terminal queue before the link).
    usb_set_notice_hook([](const std::string& line) { term_printf("%s\n", line.c_str()); });
    bk_bustarn_reset();
    settings_reset();
    int status = -1;
    {
        // The mode switches are read first, as the window's construction
        // reports a bad one; then the engine starts, and the bus is named
        // after the adapter it opened unless SELVANE_BUS_ID names it.
        ui::SelvaneWindows windows(std::vector<std::string>(argv + 1, argv + argc));
        if (bk_start() == 0) {
            set_bus_id(choose_bus_id(bus, *setting));
            windows.main->show_bus_id(bus_id());
            QObject::connect(windows.main.get(), &ui::TMain::closed, &app, &QApplication::quit);
            windows.main->show();
            status = app.exec();
            bk_stop(); // the result does not matter any more
        }
    }
    usb_set_notice_hook(nullptr);
    set_sound_sink(nullptr);
    ui::set_gui_report_sink(nullptr);
    return status;
}
