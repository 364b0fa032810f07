// What the end-to-end tests share: the Shell's surroundings on the virtual
// screen, and what a test reads of it there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/shell_process.h"
#include "support/x11_window.h"

namespace orvane::test {

// `variables` plus what keeps the Shell quiet and quick on a virtual screen.
std::vector<std::string> with_desktop(std::vector<std::string> variables = {});

// Everything the Shell wrote on standard error, for failure messages.
std::string stderr_text(const ShellProcess& shell);

// How many lines of `lines` start with `prefix`.
std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix);

// The Shell's window once it is on screen.
std::optional<unsigned long> shown_window(const XServer& x, const ShellProcess& shell);

// Sends the close request a window manager sends when the user closes the window.
bool request_close(unsigned long window);

// Sends close requests until one hides the window; whether one did. Before the
// Shell has heard that a panel shows its icon, a close only minimises.
bool close_until_hidden(const XServer& x, unsigned long window);

// The version the Engine on the port reports in its health reply; empty when none answers.
std::string served_version();

// The bus name of the Shell's tray icon.
std::string tray_item_name(const ShellProcess& shell);

}  // namespace orvane::test
