// Byte layout, hex encoding and INI storage of the per-account download settings.
#include "windows/down_set_config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "shell/folders.h"
#include "shell/text.h"

namespace {

// Field offsets of the 1048-byte record: bytes 0 and 1 hold the two flags, each folder takes 260
// units × 2 = 520 bytes (2–521 and 522–1041), bytes 1042–1043 stay zero, and downAck fills
// 1044–1047.
constexpr size_t kPrevDirOffset = 2;
constexpr size_t kSpecifyDirOffset = 522;
constexpr size_t kDownAckOffset = 1044;
// Key under which each account's record is stored; matched without ASCII case.
const char kKey[] = "data";

void PutFolder(std::array<uint8_t, DownSetConfig::kBytes>& out, size_t offset, const std::string& folder) {
  std::u16string units = Utf8ToUtf16(folder);
  // A longer folder is never stored (callers refuse it first); the field keeps its NUL.
  if (units.size() > DownSetConfig::kMaxFolderUnits) units.resize(DownSetConfig::kMaxFolderUnits);
  // Each unit is written low byte first; bytes past the folder keep the zero from ToBytes, which
  // also serves as the terminator.
  for (size_t i = 0; i < units.size(); ++i) {
    out[offset + 2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
    out[offset + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

std::string GetFolder(const std::array<uint8_t, DownSetConfig::kBytes>& in, size_t offset) {
  std::u16string units;
  // Reads at most 260 units and stops at the first zero unit; a field without a zero unit yields
  // all 260.
  for (size_t i = 0; i < DownSetConfig::kFolderUnits; ++i) {
    char16_t u = static_cast<char16_t>(in[offset + 2 * i] | (in[offset + 2 * i + 1] << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  return Utf16ToUtf8(units);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Lower-case digits are accepted as well, though EncodeDownSetConfig writes only upper case; -1
  // marks any other character.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Trim(const std::string& s) {
  // Strips spaces, tabs and carriage returns at both ends; an all-blank line becomes empty.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsSectionLine(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  // "[]" counts as a section with an empty name.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  if (name) *name = t.substr(1, t.size() - 2);
  return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  // Splits at the first '=', so a value may itself contain '='; a line without '=' holds no key.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be opened reads as no lines; the trailing CR is stripped so CRLF files give
  // the same lines.
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Section names compare without regard to ASCII case, as private-profile files do.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::array<uint8_t, DownSetConfig::kBytes> DownSetConfig::ToBytes() const {
  std::array<uint8_t, kBytes> out{};
  // Flags are stored as exactly 1 or 0; FromBytes reads any non-zero byte as true.
  out[0] = prevDown ? 1 : 0;
  out[1] = specifyDown ? 1 : 0;
  PutFolder(out, kPrevDirOffset, prevDownDir);
  PutFolder(out, kSpecifyDirOffset, specifyDownDir);
  uint32_t ack = static_cast<uint32_t>(downAck);
  // downAck goes out little-endian through its unsigned bits: 1 gives 01 00 00 00 and -1 gives FF
  // FF FF FF; FromBytes reverses this.
  for (int i = 0; i < 4; ++i) out[kDownAckOffset + i] = static_cast<uint8_t>(ack >> (8 * i));
  return out;
}

DownSetConfig DownSetConfig::FromBytes(const std::array<uint8_t, kBytes>& in) {
  DownSetConfig c;
  c.prevDown = in[0] != 0;
  c.specifyDown = in[1] != 0;
  c.prevDownDir = GetFolder(in, kPrevDirOffset);
  c.specifyDownDir = GetFolder(in, kSpecifyDirOffset);
  uint32_t ack = 0;
  for (int i = 0; i < 4; ++i) ack |= static_cast<uint32_t>(in[kDownAckOffset + i]) << (8 * i);
  c.downAck = static_cast<int32_t>(ack);
  return c;
}

DownSetConfig DownSetConfig::Defaults(const std::string& downloadDir) {
  DownSetConfig c;
  // prevDown stays true and specifyDown false from the member initializers.
  c.prevDownDir = downloadDir;
  c.specifyDownDir = downloadDir;
  return c;
}

bool FitsDownSetFolder(const std::string& folder) {
  return Utf8ToUtf16(folder).size() <= DownSetConfig::kMaxFolderUnits;
}

std::string EncodeDownSetConfig(const DownSetConfig& config) {
  static const char kDigits[] = "0123456789ABCDEF";
  auto bytes = config.ToBytes();
  std::string out;
  // Two digits per byte plus two for the checksum: 2 × 1048 + 2 = 2098 characters.
  out.reserve(2 * bytes.size() + 2);
  uint8_t sum = 0;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
    // The sum wraps modulo 256, e.g. bytes 0xFF and 0x02 sum to 0x01.
    sum = static_cast<uint8_t>(sum + b);
  }
  out.push_back(kDigits[sum >> 4]);
  out.push_back(kDigits[sum & 0xF]);
  return out;
}

std::optional<DownSetConfig> DecodeDownSetConfig(const std::string& value) {
  // Any other length, an empty value included, is rejected before any digit is read.
  if (value.size() != 2 * DownSetConfig::kBytes + 2) return std::nullopt;
  std::array<uint8_t, DownSetConfig::kBytes> bytes{};
  uint8_t sum = 0;
  // Runs kBytes + 1 times; the last pair is the checksum and is compared with the wrapped sum of
  // the 1048 bytes before it.
  for (size_t i = 0; i <= DownSetConfig::kBytes; ++i) {
    int hi = HexValue(value[2 * i]), lo = HexValue(value[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    uint8_t b = static_cast<uint8_t>(hi << 4 | lo);
    if (i == DownSetConfig::kBytes) {
      if (b != sum) return std::nullopt;
    } else {
      bytes[i] = b;
      sum = static_cast<uint8_t>(sum + b);
    }
  }
  return DownSetConfig::FromBytes(bytes);
}

std::string DownSetConfigPath() { return GetAppRootDir() + "DownSetConfig.ini"; }

std::optional<DownSetConfig> ReadDownSetConfig(const std::string& file, const std::string& account) {
  bool inSection = false;
  // Each header switches inSection, so a later section with the same name counts too; the first
  // "data" key found decides, and an invalid value gives nothing without trying later keys.
  for (const std::string& line : ReadLines(file)) {
    std::string name;
    if (IsSectionLine(line, &name)) {
      inSection = SameName(name, account);
      continue;
    }
    std::string key, value;
    if (inSection && KeyOf(line, key, value) && SameName(key, kKey)) return DecodeDownSetConfig(value);
  }
  return std::nullopt;
}

bool WriteDownSetConfig(const std::string& file, const std::string& account, const DownSetConfig& config) {
  // One writer at a time across processes: the lock file sits beside the settings.
  int lock = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // If the lock file cannot be opened the write goes on unlocked; the Unlock guard closes the
  // descriptor on every return, which releases the flock.
  if (lock >= 0) flock(lock, LOCK_EX);
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) close(fd);
    }
  } unlock{lock};

  std::vector<std::string> lines = ReadLines(file);
  const std::string entry = std::string(kKey) + "=" + EncodeDownSetConfig(config);
  bool inSection = false, written = false;
  // sectionEnd moves past the header and each non-blank line of the section, so a new key lands
  // after the last entry and before any trailing blank lines.
  size_t sectionEnd = std::string::npos;
  // Only the first matching section is edited: the scan ends at the next header after it, or once
  // the key has been replaced.
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    std::string name, key, value;
    if (IsSectionLine(lines[i], &name)) {
      if (inSection) break;
      inSection = SameName(name, account);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (KeyOf(lines[i], key, value) && SameName(key, kKey)) {
      lines[i] = entry;
      written = true;
    } else if (!Trim(lines[i]).empty()) {
      sectionEnd = i + 1;
    }
  }
  if (!written) {
    if (sectionEnd != std::string::npos) {
      lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
    } else {
      // With no section for the account, header and entry are appended at the end.
      lines.push_back("[" + account + "]");
      lines.push_back(entry);
    }
  }

  // Lines go to a sibling temp file with CRLF endings and then replace the file by rename, so a
  // failed flush or rename leaves the old file in place and removes the temp file.
  std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
