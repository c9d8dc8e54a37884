// The file and folder pickers of the windows (modal, on the calling UI thread).
#pragma once

#include <string>

#include "win/types.h"

// An existing .jpg, .png or .ico picture chosen by the user, starting in
// initialFolder; empty when cancelled.
std::string ChoosePicture(win::HWND owner, const std::string& initialFolder);

// A folder chosen in the "选择下载目录" picker. It also becomes the process's current
// folder, so relative paths (such as the crash dump) resolve against it from then
// on; empty when cancelled or when the folder cannot be entered. The picker opens in
// initialFolder (the folder the caller shows) when it exists.
std::string ChooseFolder(win::HWND owner, const std::string& initialFolder = {});
