#pragma once

// The real windows on a simulated bus in virtual time, on Qt's offscreen
// platform. Boxes, questions and file dialogs are answered by a script; the
// windows' timers are shortened so no test waits for them.

#include "bus/bus_bits.h"
#include "engine/engine.h"
#include "engine/node_table.h"
#include "operator/settings.h"
#include "support/sim_bus_test.h"
#include "ui/automation/modal_driver.h"
#include "ui/automation/scripted_dialogs.h"
#include "ui/gui_report_sink.h"
#include "ui/ui_timing.h"
#include "ui/window_memory.h"
#include "ui/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <semaphore>
#include <string>
#include <vector>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{ \"" << list.join("\", \"").toStdString() << "\" }";
}

namespace selvane::test {

// A temperature node that reads 34000 counts: "9.6314 oC".
inline sim::SimNodeConfig temperature_node(uint16_t adr) {
    sim::SimNodeConfig n;
    n.adr = adr;
    n.type = 0x0100;
    n.coeff = {0, 0};
    n.raw = {{0xD0, 0x84}};
    return n;
}

// Holds the worker inside the first bus exchange of the next job until
// released, so a test can act while that job surely runs.
class JobHold {
  public:
    JobHold() {
        bus_set_trace([this](uint8_t, int) {
            if (entered_.exchange(true)) return;
            inside_.release();
            go_.try_acquire_for(std::chrono::seconds(30));
        });
    }
    ~JobHold() {
        release();
        bus_set_trace(nullptr);
    }
    // Waits until the worker is held (a deadlock guard, not a timing).
    void wait_until_held() { inside_.try_acquire_for(std::chrono::seconds(30)); }
    void release() {
        if (!released_.exchange(true)) go_.release();
    }

  private:
    std::atomic<bool> entered_{false}, released_{false};
    std::binary_semaphore inside_{0}, go_{0};
};

class UiTest : public SimBusTest {
  protected:
    UiTest() {
        ui::ui_timing = {1, 1, 1};
        ui::set_operator_dialogs(&dialogs);
        ui::set_gui_report_sink(&gui_reports);
        bk_bustarn_reset();
        settings_reset();
        ui::window_settings().clear(); // every test starts with the windows' first places
    }
    ~UiTest() override {
        windows.reset();
        if (bk_engine.bk_init) bk_stop();
        ui::set_gui_report_sink(nullptr);
        ui::set_operator_dialogs(nullptr);
        ui::ui_timing = {};
        bk_bustarn_reset();
        settings_reset();
    }

    // Installs the bus, creates the windows and starts the engine as the
    // program does (args: the arguments after the program name) and shows
    // the main window.
    void start_windows(const sim::SimBusConfig& config, std::vector<std::string> args = {}) {
        windows.reset();
        if (bk_engine.bk_init) bk_stop();
        install(config);
        windows = std::make_unique<ui::SelvaneWindows>(args);
        ASSERT_EQ(bk_start(), 0);
        windows->main->show();
        QApplication::processEvents();
    }

    ui::TMain& main() { return *windows->main; }

    // A control of any of the program's windows, by its name.
    template <typename W = QWidget> W* find(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name)
                if (auto* w = qobject_cast<W*>(top)) return w;
            if (auto* w = top->findChild<W*>(name)) return w;
        }
        ADD_FAILURE() << "no control " << name.toStdString();
        return nullptr;
    }

    void click(const QString& name) {
        auto* b = find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Clicks line row of a list the way the operator does.
    void click_line(const QString& list_name, int row) {
        auto* list = find<QListWidget>(list_name);
        QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    QStringList lines(const QString& list_name) {
        QStringList out;
        auto* list = find<QListWidget>(list_name);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    // Lets the terminal timer take what the jobs wrote (a queued empty
    // line ends a tick, so a few ticks).
    QStringList terminal(int ticks = 5) {
        for (int i = 0; i < ticks; ++i) windows->main->TimerTerminalTimer();
        return lines("ListBoxTerminal");
    }

    // The texts of the reports shown so far.
    QStringList report_texts() {
        QStringList out;
        for (const ui::ShownBox& b : dialogs.reports()) out << b.text;
        return out;
    }

    // Runs action on the dialog named name once it shows (before the click that opens it).
    void when_shown(const QString& name, std::function<void(QWidget*)> action) {
        ui::when_shown(name, std::move(action));
    }

    ui::ScriptedDialogs dialogs;
    ui::GuiReportSink gui_reports;
    std::unique_ptr<ui::SelvaneWindows> windows;
};

} // namespace selvane::test
