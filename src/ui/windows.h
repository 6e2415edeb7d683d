#pragma once

// The program's windows: single instances that live for the whole run,
// the main window first. The bus engine runs before they are made and
// until they are gone. Every window fits its screen; the main window, the
// logger, its trend and the clipboard come back where the operator left them.

#include "ui/main_form.h"

#include <memory>
#include <string>
#include <vector>

namespace selvane::ui {

class TPLinDialog;
class ScreenFit;
class WindowMemory;

class SelvaneWindows {
  public:
    explicit SelvaneWindows(const std::vector<std::string>& args);
    ~SelvaneWindows();

    std::unique_ptr<TMain> main;
    TProgressForm* progress = nullptr; // the dialogs belong to main
    TParamForm* param = nullptr;
    TTimerForm* logger = nullptr;
    std::unique_ptr<TTarnClipboard> clipboard; // a window of its own
    TSetupForm* setup = nullptr;
    TAdrTypeForm* adr_type = nullptr;
    TCoeffForm* coeff = nullptr;
    TPLinDialog* plin = nullptr;

  private:
    std::unique_ptr<ScreenFit> screen_fit_;
    // Destroyed first, so that the windows still shown at the end are saved.
    std::vector<std::unique_ptr<WindowMemory>> memories_;
};

} // namespace selvane::ui
