// Reading the day log of a client under test.
#include "e2e/day_log.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/log.h"

namespace e2e {

namespace {

// Encodes one code point as UTF-8 in one to four bytes; e.g. 0xE9 takes the two-byte branch: 0xC0
// | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads the file whole as raw bytes; a file that cannot be opened gives no bytes, and so no
// messages.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// "<time>[level][<tid>]:<message>" split into thread id and message.
bool SplitLine(const std::string& line, std::string& tid, std::string& message) {
  // The first "][" ends the level and the first "]:" after it ends the thread id, so a colon
  // inside the message does no harm; e.g. "t[I][4711]:hi" gives tid "4711" and message "hi".
  const size_t open = line.find("][");
  if (open == std::string::npos) return false;
  const size_t close = line.find("]:", open + 2);
  if (close == std::string::npos) return false;
  tid = line.substr(open + 2, close - open - 2);
  message = line.substr(close + 2);
  return true;
}

std::vector<std::string> MessagesOf(const std::string& bytes, const std::string& onlyTid) {
  std::vector<std::string> out;
  // Lines are split only after the conversion, because in UTF-16 each newline is two bytes.
  std::istringstream in(Utf16LeToUtf8(bytes));
  std::string tid, message;
  for (std::string line; std::getline(in, line);) {
    // Drops a carriage return left by CRLF endings, so messages compare equal to plain expected
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines without the bracketed prefix are skipped, not kept.
    if (!SplitLine(line, tid, message)) continue;
    // An empty onlyTid keeps every line; that is how AllMessages reads all processes and threads.
    if (onlyTid.empty() || tid == onlyTid) out.push_back(message);
  }
  return out;
}

}  // namespace

std::string Utf16LeToUtf8(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  // A byte-order mark only counts at the start here; later ones are skipped inside the loop.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
    i = 2;
  auto unit = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  // The loop needs both bytes of a unit, so a trailing odd byte is dropped.
  for (; i + 1 < bytes.size(); i += 2) {
    unsigned cp = unit(i);
    // Each opening of the file writes a new byte-order mark.
    if (cp == 0xFEFF) continue;
    // A high surrogate followed by a low one is combined; e.g. D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. An unpaired surrogate is written out as its own value.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const unsigned low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string DayLog::Path() const {
  const std::time_t now = std::time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // The date is taken from the local time at each call, so a run that spans midnight reads the
  // next day's file; tm_year counts from 1900 and tm_mon from 0.
  return LogFilePath(folder_, base_, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::vector<std::string> DayLog::Messages(const std::string& onlyTid) const {
  const std::string path = Path();
  std::string bytes = ReadAll(path);
  // Offsets are taken between whole lines of UTF-16 text, so they are even.
  if (path == fromPath_) bytes.erase(0, std::min(bytes.size(), fromOffset_ & ~size_t{1}));
  return MessagesOf(bytes, onlyTid);
}

size_t DayLog::Size() const {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Path(), ec);
  // A missing file counts as size 0, so a run started now reads that file from its start.
  return ec ? 0 : static_cast<size_t>(size);
}

std::vector<std::string> DayLog::LinesOf(pid_t pid) const { return Messages(std::to_string(pid)); }

std::vector<std::string> DayLog::AllMessages() const { return Messages({}); }

bool DayLog::WaitFor(pid_t pid, const std::string& prefix, std::chrono::milliseconds timeout,
                     const std::function<bool()>& alive) const {
  // The whole file is reread and reparsed every 50 ms; the deadline is checked only after a scan,
  // so a line already present is found even with a zero timeout.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const std::string& line : LinesOf(pid))
      if (line.rfind(prefix, 0) == 0) return true;
    if (std::chrono::steady_clock::now() > end || (alive && !alive())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool DayLog::InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want,
                     std::string* missing) {
  size_t at = 0;
  // Greedy in-order match: a line only advances to the next wanted message when it is exactly
  // equal. E.g. lines A, X, B match want A, B; against want B, A, the B is found but no A follows,
  // so missing is "A".
  for (const std::string& line : lines)
    if (at < want.size() && line == want[at]) ++at;
  if (at == want.size()) return true;
  if (missing) *missing = want[at];
  return false;
}

}  // namespace e2e
