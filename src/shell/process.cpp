// Process kind from the command line, and the crash dump written from a signal handler.
#include "shell/process.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

// args[0] is skipped and scanning stops at "--"; the first --type decides. "--type=renderer" gives
// Renderer, any other value or a bare "--type" gives Other, and no switch gives Browser. For
// example, {"app","--type=gpu"} gives Other.
ProcessType GetProcessType(const std::vector<std::string>& args) {
  static const std::string kSwitch = "--type";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (a == kSwitch) return ProcessType::Other;  // a switch without a value
    // Compares the first seven characters with "--type=", and shorter arguments compare unequal.
    if (a.compare(0, kSwitch.size() + 1, kSwitch + "=") == 0)
      return a.substr(kSwitch.size() + 1) == "renderer" ? ProcessType::Renderer : ProcessType::Other;
  }
  return ProcessType::Browser;
}

namespace {

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Gives up silently on an error or a zero-byte write, so the dump may end early.
void WriteAll(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, strlen(text)); }

// Hexadecimal without printf, which is not async-signal-safe.
void WriteHex(int fd, unsigned long value) {
  char buf[2 + 16];
  buf[0] = '0';
  buf[1] = 'x';
  // Always 16 digits, most significant nibble first: the shift runs from 60 at i = 0 down to 0 at
  // i = 15.
  for (int i = 0; i < 16; ++i) buf[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
  WriteAll(fd, buf, sizeof buf);
}

// Digits fill the buffer from its end, and pos > 1 keeps a slot free for the minus sign.
void WriteDecimal(int fd, long value) {
  char buf[24];
  int pos = sizeof buf;
  bool negative = value < 0;
  unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
  do {
    buf[--pos] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && pos > 1);
  if (negative) buf[--pos] = '-';
  WriteAll(fd, buf + pos, sizeof buf - pos);
}

void Handler(int signo, siginfo_t* info, void* context) { CrashDumpFilter(signo, info, context); }

}  // namespace

// Only write-based helpers are used, so no heap or stdio is touched here. "crash.dmp" is relative
// to the current folder, which ChooseFolder can change, and it is truncated on each crash.
void CrashDumpFilter(int signo, void* infoPtr, void*) {
  auto* info = static_cast<siginfo_t*>(infoPtr);
  int fd = open("crash.dmp", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    WriteText(fd, "signal ");
    WriteDecimal(fd, signo);
    WriteText(fd, "\naddress ");
    WriteHex(fd, info ? reinterpret_cast<unsigned long>(info->si_addr) : 0);
    WriteText(fd, "\nthread ");
    WriteDecimal(fd, static_cast<long>(gettid()));
    WriteText(fd, "\nstack:\n");
    void* frames[64];
    int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    close(fd);
  }
  // The handler was installed once (SA_RESETHAND): re-raising ends the process.
  raise(signo);
}

// Call this before any crash can happen. Every signal in kFatalSignals gets the same handler with
// an empty mask.
void InstallCrashDumpFilter() {
  // backtrace() loads its unwinder on first use; do that now, outside any signal.
  void* warm[1];
  backtrace(warm, 1);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = &Handler;
  // SA_RESETHAND restores the default action when the handler is entered, so the raise in
  // CrashDumpFilter ends the process with the original signal instead of re-entering.
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : kFatalSignals) sigaction(s, &sa, nullptr);
}
