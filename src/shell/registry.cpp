// Registry values in an INI file. Writers replace the file atomically under an
// advisory lock, so two processes never lose each other's values.
#include "shell/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <sstream>
#include <vector>

#include "shell/folders.h"
#include "shell/text.h"

namespace {

// Compared against whole lines, so a header with trailing blanks or a carriage return does not
// match, and the next write appends a fresh section header at the end of the file.
const char kSection[] = "[Software\\qalm]";
// A value passes only when its UTF-16 units plus a terminator take at most this many bytes. For
// example, 127 units need 256 bytes and pass, while 128 units need 258 and fail.
constexpr size_t kReadLimitBytes = 256;

// Keeps every value on one line: backslash, newline and carriage return become two-character
// escapes that Unescape turns back, so "a\nb" is stored as a, backslash, n, b.
std::string Escape(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out.push_back(c);
  }
  return out;
}

// A backslash takes the next character literally unless it is n or r. A backslash as the very last
// character is kept as it is.
std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// A missing or unreadable file gives no lines, which the callers treat as a file without the
// section.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Index range [begin, end) of our section's lines, or begin == end == npos.
void FindSection(const std::vector<std::string>& lines, size_t& begin, size_t& end) {
  // Only the first matching header counts. The section runs to the next line starting with "[" or
  // to the end, so an empty section gives begin == end.
  begin = end = std::string::npos;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kSection) {
      begin = i + 1;
      end = begin;
      while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '[')) ++end;
      return;
    }
  }
}

// The lock is on a separate file because the data file is replaced by rename, and a lock on the
// replaced file would not cover its successor. flock waits until any other holder closes its
// descriptor, which the destructor does.
class FileLock {
 public:
  explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::string RegistryFilePath() { return GetConfigHomeDir() + "/qalm/registry.ini"; }

// Reads without the lock: writers only rename a complete file into place, so a reader sees the old
// file or the new one. A missing file, section or name, or an oversized value, returns 1 and
// leaves value unchanged.
int ReadRegValue(const std::string& name, std::string& value) {
  const std::vector<std::string> lines = ReadLines(RegistryFilePath());
  size_t begin, end;
  FindSection(lines, begin, end);
  if (begin == std::string::npos) return 1;
  const std::string prefix = name + "=";
  for (size_t i = begin; i < end; ++i) {
    // Matches "name=" at the line start, so the first line for the name wins and "user" does not
    // match a "username=" line.
    if (lines[i].compare(0, prefix.size(), prefix) != 0) continue;
    std::string v = Unescape(lines[i].substr(prefix.size()));
    // Two bytes per UTF-16 unit plus the terminating null must fit the buffer.
    if ((Utf8ToUtf16(v).size() + 1) * 2 > kReadLimitBytes) return 1;
    value = v;
    return 0;
  }
  return 1;
}

int WriteRegValue(const std::string& name, const std::string& value) {
  // Names with "=", line breaks or "[" are refused because they would split at the wrong place,
  // span lines or open a section.
  if (name.empty() || name.find_first_of("=\n\r[") != std::string::npos) return 1;
  const std::string path = RegistryFilePath();
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!EnsureFolderTree(dir)) return 1;
  // Held until return. Reading the file again under it keeps values that another process wrote in
  // the meantime.
  FileLock lock(path + ".lock");
  if (!lock.ok()) return 1;

  std::vector<std::string> lines = ReadLines(path);
  size_t begin, end;
  FindSection(lines, begin, end);
  const std::string entry = name + "=" + Escape(value);
  if (begin == std::string::npos) {
    lines.push_back(kSection);
    lines.push_back(entry);
  } else {
    bool replaced = false;
    for (size_t i = begin; i < end; ++i) {
      if (lines[i].compare(0, name.size() + 1, name + "=") == 0) {
        lines[i] = entry;
        replaced = true;
        break;
      }
    }
    // A new name goes at the end of the section, before any following section's header.
    if (!replaced) lines.insert(lines.begin() + static_cast<long>(end), entry);
  }

  const std::string tmp = path + ".tmp";
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  // The settings name the saved account and its folders: readable by the user only.
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 1;
  // open applies its mode only when it creates the file, and reduces it by the umask; fchmod makes
  // it 0600 also for a temporary file left from an earlier run.
  fchmod(fd, 0600);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // Retries after a signal. Zero or another error stops the loop, and the size check below then
    // rejects the partial file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close can report a deferred write error, so its result counts too. On any failure the
  // temporary file is removed and the old file stays as it was.
  if (close(fd) != 0 || done != text.size()) {
    unlink(tmp.c_str());
    return 1;
  }
  // rename swaps the new file in as one step, which is what lets readers go without the lock.
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return 1;
  }
  return 0;
}
