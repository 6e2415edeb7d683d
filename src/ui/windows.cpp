#include "ui/windows.h"

#include "ui/adr_type_form.h"
#include "ui/coeff_form.h"
#include "ui/param_form.h"
#include "ui/plin_dialog.h"
#include "ui/progress_form.h"
#include "ui/quiet_job_runner.h"
#include "ui/screen_fit.h"
#include "ui/setup_form.h"
#include "ui/tarn_clipboard.h"
#include "ui/timer_form.h"
#include "ui/trend_form.h"
#include "ui/window_memory.h"

#include <QApplication>

namespace selvane::ui {

SelvaneWindows::SelvaneWindows(const std::vector<std::string>& args)
    : main(std::make_unique<TMain>(args)) {
    progress = new TProgressForm(main.get());
    param = new TParamForm(main.get());
    plin = new TPLinDialog(main.get());
    coeff = new TCoeffForm(main.get(), plin);
    TMain* m = main.get();
    progress->on_data_completed([m] { m->data_completed(); });
    auto* cycles = new QuietJobRunner(
        *progress, [m] { m->data_completed(); }, m);
    logger = new TTimerForm(m, *cycles, [m] { m->ShowNodeList(2); });
    clipboard = std::make_unique<TTarnClipboard>();
    setup = new TSetupForm(m);
    adr_type = new TAdrTypeForm(m);
    main->link_windows({progress, param, logger, clipboard.get(), setup, adr_type, coeff});

    screen_fit_ = std::make_unique<ScreenFit>();
    qApp->installEventFilter(screen_fit_.get());
    const std::pair<QWidget*, const char*> remembered[] = {{main.get(), "Main"},
                                                           {logger, "Logger"},
                                                           {logger->trend(), "Trend"},
                                                           {clipboard.get(), "Clipboard"}};
    for (auto [window, key] : remembered) {
        memories_.push_back(std::make_unique<WindowMemory>(window, key));
        const bool restored = memories_.back()->restore();
        if (window == clipboard.get()) clipboard->placed = restored;
        if (window == logger->trend()) logger->trend()->placed = restored;
    }
}

SelvaneWindows::~SelvaneWindows() = default;

} // namespace selvane::ui
