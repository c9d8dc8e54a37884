// Process start-up shared by the main process and renderer processes.
#include "shell/startup.h"

#include <ctime>

#include "shell/folders.h"
#include "shell/log.h"
#include "win/message.h"
#include "win/window.h"

// The log folder is made for every kind, even Other, which returns before any log opens. A
// renderer gets its log and diagnostics routing but no instance check. The main process writes its
// start line first, then looks for a main window by class and title; if one exists, it posts the
// activation request and returns false.
bool InitProcess(const std::vector<std::string>& args, ProcessType& kind) {
  const std::string logDir = GetLogDir();
  EnsureFolderTree(logDir.substr(0, logDir.size() - 1));
  kind = GetProcessType(args);
  if (kind == ProcessType::Other) return true;
  StartProcessLog(logDir, kind == ProcessType::Browser ? "browserlog" : "renderlog", std::time(nullptr));
  RouteDiagnosticsToLog();
  if (kind == ProcessType::Renderer) return true;

  LogNormal("*************_tWinMain start*************");
  if (win::HWND running = win::FindWindow(kMainDlgClass, QALM_DLG_NAME)) {
    win::PostMessage(running, WM_MAINDLG_ACTIVATE, 0, 0);
    return false;
  }
  LogNormal("FindWindow(L\"mainDlgClass\", QALM_DLG_NAME) nullptr");
  return true;
}
