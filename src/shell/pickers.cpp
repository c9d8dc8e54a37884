// Picture and folder pickers of the windows, over the platform's modal dialogs.
#include "shell/pickers.h"

#include <unistd.h>

#include "shell/log.h"
#include "win/window.h"

std::string ChoosePicture(win::HWND owner, const std::string& initialFolder) {
  return win::ShowOpenPictureDialog(owner, initialFolder);
}

std::string ChooseFolder(win::HWND owner, const std::string& initialFolder) {
  const std::string folder = win::ShowFolderDialog(owner, "选择下载目录", initialFolder);
  if (folder.empty()) return {};
  if (chdir(folder.c_str()) != 0) {
    LogError("ChooseFolder chdir failed: " + folder);
    return {};
  }
  return folder;
}
