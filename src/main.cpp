// Entry point of the client: process kind, day log, single instance and crash handler.
#include <string>
#include <vector>

#include "shell/log.h"
#include "shell/process.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  ProcessType kind = ProcessType::Browser;
  if (!InitProcess(args, kind)) return 0;
  if (kind != ProcessType::Browser) return 0;
  InstallCrashDumpFilter();
  LogNormal("*************_tWinMain end*************");
  return 0;
}
