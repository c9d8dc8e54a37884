// The start of every process: log folder, process kind, day log, and for the main
// process the single-instance check against a running main window.
#pragma once

#include <string>
#include <vector>

#include "shell/process.h"
#include "win/types.h"

// Posted by a second start to the running main window.
constexpr win::UINT WM_MAINDLG_ACTIVATE = win::WM_USER + 33;
// The product's display name, also the main window's title.
inline constexpr char QALM_DLG_NAME[] = "岚禾网校";
inline constexpr char kMainDlgClass[] = "mainDlgClass";

// False when another main process shows its main window: it was asked to come to
// the front and this process must end with exit code 0.
bool InitProcess(const std::vector<std::string>& args, ProcessType& kind);
