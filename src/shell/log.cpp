// Log writers. A line is built outside the lock in a per-thread buffer and written
// with one write(2) under gLogLock, so lines of different threads never interleave.
#include "shell/log.h"

#include <sys/stat.h>

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "shell/file.h"
#include "shell/text.h"
#include "win/diag.h"

namespace {

std::mutex gLogLock;

CFile& LogFile() {
  static CFile* file = new CFile;  // kept open to the very end; the kernel closes it
  return *file;
}

// The time piece of a line. The part down to the second is formatted once per second
// and per thread; only the milliseconds change between most lines.
void AppendTime(std::string& out) {
  thread_local time_t cachedSecond = -1;
  thread_local char cached[96];
  thread_local size_t cachedLen = 0;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  if (tv.tv_sec != cachedSecond) {
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    const int n = std::snprintf(cached, sizeof cached, "%04d/%02d/%02d %02d:%02d:%02d:", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    cachedLen = n > 0 ? static_cast<size_t>(n) : 0;
    cachedSecond = tv.tv_sec;
  }
  out.append(cached, cachedLen);
  const int ms = static_cast<int>(tv.tv_usec / 1000);
  out.push_back(static_cast<char>('0' + ms / 100));
  out.push_back(static_cast<char>('0' + ms / 10 % 10));
  out.push_back(static_cast<char>('0' + ms % 10));
}

const std::string& ThreadIdText() {
  thread_local const std::string text = std::to_string(static_cast<long>(syscall(SYS_gettid)));
  return text;
}

void WriteLine(const char* level, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  thread_local std::string head;
  thread_local std::string line;
  head.clear();
  AppendTime(head);
  head += level;
  head += ThreadIdText();
  head += "]:";
  line.clear();
  AppendUtf16Le(line, head);
  AppendUtf16Le(line, text);
  line.append("\r\0\n\0", 4);
  std::lock_guard lock(gLogLock);
  LogFile().Write(line.data(), static_cast<uint32_t>(line.size()));
}

}  // namespace

bool OpenLogFile(const std::string& path) {
  std::lock_guard lock(gLogLock);
  CFile& file = LogFile();
  if (file.IsOpen()) file.Close();
  if (!file.Open(path, CFile::modeWrite | CFile::modeNoTruncate)) return false;
  chmod(path.c_str(), 0600);  // a day log made by an earlier version may be readable by others
  file.SeekToEnd();
  static const unsigned char bom[2] = {0xFF, 0xFE};
  file.Write(bom, 2);
  return true;
}

void CloseLogFile() {
  std::lock_guard lock(gLogLock);
  LogFile().Close();
}

void LogNormal(std::string_view text) { WriteLine("[normal][", text); }
void LogError(std::string_view text) { WriteLine("[error][", text); }

void LogRaw(std::string_view text) {
  std::string bytes;
  AppendUtf16Le(bytes, text);
  if (bytes.empty()) return;
  std::lock_guard lock(gLogLock);
  LogFile().Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void LogNarrow(std::string_view text) { LogNormal(text); }

std::string FormatLogTime() {
  std::string out;
  AppendTime(out);
  return out;
}

void DebugOutput(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string LogFilePath(const std::string& folder, const std::string& base, int year, int month, int day) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  prefix += base;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d%d%d.txt", year, month, day);
  return prefix + buf;
}

void StartProcessLog(const std::string& folder, const std::string& base, std::time_t now) {
  struct tm today, yesterday;
  const std::time_t before = now - 86400;
  localtime_r(&now, &today);
  localtime_r(&before, &yesterday);
  const std::string todayPath = LogFilePath(folder, base, today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
  const std::string oldPath =
      LogFilePath(folder, base, yesterday.tm_year + 1900, yesterday.tm_mon + 1, yesterday.tm_mday);
  // The names of two days can coincide (11 January and 1 November): never delete today's.
  if (oldPath != todayPath) ::unlink(oldPath.c_str());
  if (!OpenLogFile(todayPath)) {
    DebugOutput("Open(" + todayPath + ") false code:" + std::to_string(LogFile().LastError()));
    return;
  }
  LogRaw("\r\n");
}

void RouteDiagnosticsToLog() {
  win::SetDiagnosticSink([](win::DiagLevel level, std::string_view text) {
    if (level == win::DiagLevel::Error)
      LogError(text);
    else
      LogNormal(text);
  });
}
