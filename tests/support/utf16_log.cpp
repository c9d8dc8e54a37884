// Reading the program's UTF-16LE logs back as UTF-8 text.
#include "support/utf16_log.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "shell/log.h"
#include "shell/text.h"

namespace testsupport {

// Bytes are paired low byte first into code units, so 41 00 gives 'A'; an odd trailing byte is
// dropped.
std::string DecodeUtf16Le(const std::string& bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return Utf16ToUtf8(units);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadUtf16Log(const std::string& path) {
  std::string text = DecodeUtf16Le(ReadFileBytes(path));
  // Each opening of a day log starts with a byte-order mark (EF BB BF in UTF-8).
  static const std::string kBom = "\xEF\xBB\xBF";
  // Every mark is erased, not just the first; the search resumes at the same index because the
  // following text has moved into it.
  for (size_t at = text.find(kBom); at != std::string::npos; at = text.find(kBom, at)) text.erase(at, kBom.size());
  return text;
}

std::string ReadTodaysLog(const std::string& folder, const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_year counts from 1900 and tm_mon from 0, so the log of the local calendar date is read.
  return ReadUtf16Log(LogFilePath(folder, name, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
}

// The process log goes to path_ from construction until the destructor closes it.
CapturedLog::CapturedLog(std::string path) : path_(std::move(path)) { OpenLogFile(path_); }

CapturedLog::~CapturedLog() { CloseLogFile(); }

}  // namespace testsupport
