/*
 * Shows a native save dialog without blocking and passes the chosen path, or nothing, to the
 * caller's callback. The callback travels on the heap as the signal's data; the response handler
 * frees it and drops the dialog's reference, so it must run once per dialog.
 */
#include "desktop/gtk/save_dialog.h"

#include <memory>

namespace orvane::desktop::gtk {
namespace {

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<SaveAnswer> answer(static_cast<SaveAnswer*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // An accepted dialog can still give no filename, as for a place without a local path; the
    // answer is then empty, just as on cancelling.
    if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = chosen;
      g_free(chosen);
    }
  }
  g_object_unref(dialog);
  (*answer)(std::move(path));
}

}  // namespace

void ask_in_file_chooser(GtkWindow* parent, const SaveQuestion& question, SaveAnswer answer) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, question.folder.c_str());
  gtk_file_chooser_set_current_name(chooser, question.name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Shown, not run: running would spin a loop of its own inside the event loop's turn.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new SaveAnswer(std::move(answer)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::string downloads_folder() {
  // GLib owns both strings; the return value is a copy.
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

}  // namespace orvane::desktop::gtk
