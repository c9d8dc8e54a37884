// Process kinds and the crash handler of the main process.
#pragma once

#include <string>
#include <vector>

enum class ProcessType { Browser, Renderer, Other };

// No "--type" switch: Browser; "--type=renderer" exactly: Renderer; any other value: Other.
ProcessType GetProcessType(const std::vector<std::string>& args);

// Installs CrashDumpFilter for the fatal signals. Main process only.
void InstallCrashDumpFilter();
// Writes "crash.dmp" in the current folder (signal, fault address, stack), then lets
// the default action end the process. Uses async-signal-safe calls only.
void CrashDumpFilter(int signo, void* info, void* context);
