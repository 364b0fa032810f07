// Quitting the Shell: the tray's "退出", Ctrl+Q, or a close with no tray to come back to.
#pragma once

#include "desktop/app.h"

namespace orvane {

// Ends the run with exit code 0, leaving the Engine running.
void quit_shell(const desktop::AppHandle& app);

}  // namespace orvane
