// Reading the program's UTF-16LE logs back as UTF-8 text, and a test's own log file.
#pragma once

#include <string>

namespace testsupport {

// Every byte pair as one little-endian UTF-16 unit, converted to UTF-8; nothing dropped.
std::string DecodeUtf16Le(const std::string& bytes);
// The whole log file as UTF-8 without its byte-order marks; empty when unreadable.
std::string ReadUtf16Log(const std::string& path);
// Today's file of the day log named name in folder (as StartProcessLog writes it), as
// UTF-8; empty when there is none yet.
std::string ReadTodaysLog(const std::string& folder, const std::string& name);
// The file's raw bytes; empty when unreadable.
std::string ReadFileBytes(const std::string& path);

// Sends the process log to a file of its own while alive and reads it back.
class CapturedLog {
 public:
  explicit CapturedLog(std::string path);
  ~CapturedLog();
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string Text() const { return ReadUtf16Log(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
