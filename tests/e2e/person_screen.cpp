// Input on the main window's personal side and in the picture dialog.
#include "e2e/person_screen.h"

#include <thread>

namespace e2e {

WindowRef OpenMyInfoPopup(WindowRef main, pid_t pid, std::chrono::milliseconds timeout) {
  WindowQuery query;
  query.pid = pid;
  query.instance = my_info_popup::kClass;
  // The popup opens when the pointer enters the avatar: from elsewhere on the page.
  MoveTo(main, main_window::kBodySpot.x, main_window::kBodySpot.y);
  MoveTo(main, main_window::kAvatar.x, main_window::kAvatar.y);
  return WaitForWindow(query, timeout);
}

std::string FieldText(WindowRef window, Point field) {
  return CopiedText([&] {
    Click(window, field.x, field.y);
    PressKey("ctrl+a");
    PressKey("ctrl+c");
  });
}

bool TypeIntoField(WindowRef window, Point field, const std::string& text) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ReplaceText(window, field, text);
    if (FieldText(window, field) == text) return true;
  }
  return false;
}

WindowRef WaitForFilePicker(pid_t pid, std::chrono::milliseconds timeout) {
  WindowQuery query;
  query.pid = pid;
  query.instance = file_picker::kInstance;
  return WaitForWindow(query, timeout);
}

void ChooseFileByPath(WindowRef picker, const std::string& path) {
  if (path.empty()) return;
  // Keys go to the dialog under the pointer.
  MoveTo(picker, 20, 20);
  const auto copyField = [] {
    PressKey("ctrl+a");
    PressKey("ctrl+c");
  };
  // The location field opens a moment after ctrl+L (which closes it again when it has
  // the focus). Typed text there is completed inline with folder names while it is
  // typed, so the path is pasted whole, and read back until the field holds it.
  bool open = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!open) {
      PressKey("ctrl+l");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    PasteText(path, [] {
      PressKey("ctrl+a");
      PressKey("ctrl+v");
    });
    const std::string typed = CopiedText(copyField);
    if (typed == path) break;
    open = !typed.empty();
  }
  PressKey("Return");
}

}  // namespace e2e
