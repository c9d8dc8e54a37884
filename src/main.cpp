// Entry point of the client: decides the process kind, starts the day's log and
// installs the crash handler.
#include <ctime>
#include <string>
#include <vector>

#include "shell/folders.h"
#include "shell/log.h"
#include "shell/process.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const ProcessType kind = GetProcessType(args);
  const std::string logDir = GetLogDir();
  EnsureFolderTree(logDir.substr(0, logDir.size() - 1));
  if (kind == ProcessType::Other) return 0;
  StartProcessLog(logDir, kind == ProcessType::Browser ? "browserlog" : "renderlog", std::time(nullptr));
  RouteDiagnosticsToLog();
  if (kind == ProcessType::Renderer) return 0;
  LogNormal("*************_tWinMain start*************");
  InstallCrashDumpFilter();
  LogNormal("*************_tWinMain end*************");
  return 0;
}
