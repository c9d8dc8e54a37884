// How the download settings and the folder dialog ask the user for a folder, and the
// rules a picked folder must meet before it is used. Used on the UI thread only.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

// Returns the chosen folder, empty when the user cancelled. The default is the
// "选择下载目录" picker (ChooseFolder); tests put a picker of their own in place.
using DownloadFolderPicker = std::function<std::string(win::HWND owner)>;
void SetDownloadFolderPicker(DownloadFolderPicker picker);

// Tip shown when a picked folder is too long to be stored in the settings record.
inline constexpr const char* kFolderTooLongTip = "目录过长，请选择较短的目录";

// Asks for a folder owned by owner and gives it back ending in "/". Empty when the
// user cancelled, or when the folder is longer than a settings field holds (259
// characters with its "/"): the tip above is then shown over owner and the caller
// keeps its previous folder. The picker starts in current, the folder the caller shows.
std::string PickDownloadFolder(win::HWND owner, const std::string& current = {});
