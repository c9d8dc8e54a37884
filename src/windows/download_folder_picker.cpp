// The folder picker behind "btnChangeDir" of the settings panel and the folder dialog.
#include "windows/download_folder_picker.h"

#include "shell/log.h"
#include "shell/pickers.h"
#include "windows/down_set_config.h"
#include "windows/message_box_dlg.h"

namespace {

DownloadFolderPicker& Picker() {
  static DownloadFolderPicker picker;
  return picker;
}

}  // namespace

void SetDownloadFolderPicker(DownloadFolderPicker picker) { Picker() = std::move(picker); }

std::string PickDownloadFolder(win::HWND owner, const std::string& current) {
  std::string folder = Picker() ? Picker()(owner) : ChooseFolder(owner, current);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  // A folder that does not fit the record would be cut when stored, so later
  // downloads would land somewhere else: refuse it instead.
  if (!FitsDownSetFolder(folder)) {
    LogError("PickDownloadFolder folder too long: " + folder);
    ShowTip(owner, kFolderTooLongTip);
    return {};
  }
  return folder;
}
