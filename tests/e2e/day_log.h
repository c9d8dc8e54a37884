// The client's day log ("browserlog<y><m><d>.txt", UTF-16LE) read from outside: the
// lines one process wrote, and waits for a line to appear.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// UTF-16LE bytes (byte-order mark skipped) as UTF-8.
std::string Utf16LeToUtf8(const std::string& bytes);

class DayLog {
 public:
  // folder: the client's log folder ("<exe folder>/log/" or "$XDG_STATE_HOME/qalm/log/").
  explicit DayLog(std::string folder) : folder_(std::move(folder)) {}
  // The day log another process of the client writes into the same folder ("renderlog"
  // of the web processes), read whole.
  static DayLog Named(std::string folder, std::string base) {
    DayLog log(std::move(folder));
    log.base_ = std::move(base);
    return log;
  }
  // Reads only what was written after `offset` bytes of the file at `path` (a run's
  // own lines when others wrote the same day's file before it, possibly with a reused
  // process id); another day's file is read whole.
  DayLog(std::string folder, std::string path, size_t offset)
      : folder_(std::move(folder)), fromPath_(std::move(path)), fromOffset_(offset) {}

  // The file's current size (the offset a run starting now would read from).
  size_t Size() const;

  // Today's file ("<base><y><m><d>.txt").
  std::string Path() const;
  // Messages the process pid wrote from its main thread (the thread id is the pid),
  // without their time and level.
  std::vector<std::string> LinesOf(pid_t pid) const;
  // Every message of the file (all processes and threads), without time and level.
  std::vector<std::string> AllMessages() const;
  // Waits until the main thread of pid wrote a message starting with prefix; gives up
  // when alive() turns false or the time is up.
  bool WaitFor(pid_t pid, const std::string& prefix, std::chrono::milliseconds timeout,
               const std::function<bool()>& alive) const;
  // True when the messages of pid contain want in this order (others may lie between).
  static bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want,
                      std::string* missing);

 private:
  std::vector<std::string> Messages(const std::string& onlyTid) const;

  std::string folder_;
  std::string base_ = "browserlog";
  std::string fromPath_;
  size_t fromOffset_ = 0;
};

}  // namespace e2e
