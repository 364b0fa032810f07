// Asking the user where to save a file, in the desktop's own save dialog.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace orvane::desktop::gtk {

// What the dialog starts with: the folder it shows and the name it offers.
struct SaveQuestion {
  std::string folder;
  std::string name;
};

// Gets the path the user chose, having agreed to replace a file there, or
// nothing when they cancelled; on the event loop, whenever they answer.
using SaveAnswer = std::function<void(std::optional<std::string> path)>;

// Puts `question` to the user in front of `parent` (null: no window) and
// returns at once; `answer` follows. Event-loop thread only.
using SaveDialog = std::function<void(GtkWindow* parent, const SaveQuestion& question, SaveAnswer answer)>;

// The desktop's native file chooser (the portal's dialog where one runs, GTK's
// own elsewhere), which asks before it replaces a file.
void ask_in_file_chooser(GtkWindow* parent, const SaveQuestion& question, SaveAnswer answer);

// The user's Downloads folder, or the home folder where the desktop names none.
std::string downloads_folder();

}  // namespace orvane::desktop::gtk
