// Modal file and folder pickers over GtkFileChooserDialog.
#include <gtk/gtk.h>

#include <string>

#include "win/ui_thread.h"
#include "win/window.h"

namespace win {
namespace {

// The owner's native widget may be a child canvas, so its toplevel is used. Without a GtkWindow
// the dialog gets no transient parent.
GtkWindow* OwnerWindow(HWND owner) {
  GtkWidget* native = GetNativeWindow(owner);
  if (!native) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(native);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// "*.jpg" as "*.[jJ][pP][gG]": GTK 3's patterns match case-sensitively, and pictures
// from cameras and other systems are often named "PHOTO.JPG".
std::string AnyCase(const std::string& pattern) {
  // Non-letters such as '*' and '.' are kept as they are. g_ascii_* changes only ASCII letters, so
  // other bytes, such as UTF-8 ones, pass through.
  std::string out;
  for (char c : pattern) {
    const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower == upper) {
      out.push_back(c);
    } else {
      out += {'[', lower, upper, ']'};
    }
  }
  return out;
}

void AddFilter(GtkFileChooser* chooser, const char* name, const char* pattern) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  gtk_file_filter_add_pattern(filter, AnyCase(pattern).c_str());
  // Each filter matches only its one case-insensitive pattern.
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

// Runs the dialog in a nested loop and returns the chosen path, or empty.
std::string Run(GtkWidget* dialog) {
  // gtk_dialog_run blocks in its own nested main loop until a response. The dialog is destroyed
  // whether it was accepted, cancelled or closed. A cancelled dialog, or one with no filename,
  // yields empty.
  std::string chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = path;
      g_free(path);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace

std::string ShowOpenPictureDialog(HWND owner, const std::string& initialFolder) {
  QALM_CHECK_UI_THREAD();
  // Without a display no dialog is made and the result is empty.
  if (!gdk_display_get_default()) return {};
  GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, OwnerWindow(owner), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  AddFilter(chooser, "Jpg Files(*jpg)", "*.jpg");
  AddFilter(chooser, "Png Files(*.png)", "*.png");
  AddFilter(chooser, "Ico Files(*ico)", "*.ico");
  // The list is a new container over filters the chooser owns, so only the list is freed.
  // Selecting its first entry makes the jpg filter active.
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  if (filters) gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(filters->data));
  g_slist_free(filters);
  // Unlike the folder picker, this does not check first that the folder exists.
  if (!initialFolder.empty()) gtk_file_chooser_set_current_folder(chooser, initialFolder.c_str());
  std::string chosen = Run(dialog);
  // The chooser only offers existing files; a file removed meanwhile is no choice.
  if (!chosen.empty() && !g_file_test(chosen.c_str(), G_FILE_TEST_IS_REGULAR)) chosen.clear();
  return chosen;
}

std::string ShowFolderDialog(HWND owner, const std::string& title, const std::string& initialFolder) {
  QALM_CHECK_UI_THREAD();
  if (!gdk_display_get_default()) return {};
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), OwnerWindow(owner),
                                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), TRUE);
  // The initial folder is applied only when it is an existing directory; otherwise GTK's default
  // folder is shown.
  if (!initialFolder.empty() && g_file_test(initialFolder.c_str(), G_FILE_TEST_IS_DIR))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), initialFolder.c_str());
  std::string chosen = Run(dialog);
  // The result must still be a directory when the dialog closes; anything else gives empty.
  if (!chosen.empty() && !g_file_test(chosen.c_str(), G_FILE_TEST_IS_DIR)) chosen.clear();
  return chosen;
}

}  // namespace win
