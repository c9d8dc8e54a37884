// Version text from the build, machine identifier from cpuid and the root file
// system's id, sizes from stat(2).
#include "shell/sysinfo.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "shell/log.h"

#ifndef QALM_VERSION_TEXT
#error "QALM_VERSION_TEXT comes from the build"
#endif

std::string GetFileVersionText() { return QALM_VERSION_TEXT; }

// Takes EDX and EAX of leaf 1 and EDX and ECX of leaf 3, 32 hex digits in all. Off x86 every
// register stays 0, which gives 32 zeros.
std::string MachineIdProcessorText() {
  unsigned a1 = 0, b1 = 0, c1 = 0, d1 = 0, a3 = 0, b3 = 0, c3 = 0, d3 = 0;
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(1, a1, b1, c1, d1);
  __cpuid(3, a3, b3, c3, d3);
#endif
  (void)b1;
  (void)c1;
  (void)a3;
  (void)b3;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X", d1, a1, d3, c3);
  return buf;
}

// The low 32 bits of the root file system's id as 8 hex digits. On failure the text is empty, so
// the machine id is built from 32 digits instead of 40.
std::string MachineIdDiskText() {
  struct statvfs st;
  if (statvfs("/", &st) != 0) {
    LogError("disk_id catch error!");
    return {};
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(st.f_fsid & 0xFFFFFFFFu));
  return buf;
}

// Puts a dash after every fifth character but not after the last, so 40 characters become 8
// groups, 47 characters in all.
std::string GroupMachineId(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    out.push_back(raw[i]);
    if ((i + 1) % 5 == 0 && i + 1 != raw.size()) out.push_back('-');
  }
  return out;
}

// Dashes stay in place. Each digit or letter, in either case, maps to 0..35 and anything else to
// 0. The salt carries every earlier value and position, so one changed character changes all later
// ones. For example, a first character '0' gives salt (11*31+0+0)%9973 = 341 and alphabet index
// 341%34 = 1.
std::string ScrambleMachineId(const std::string& grouped) {
  static const char kAlphabet[] = "Q7M2XK9AZ4RWT1HD5NVB8CJ0PY3GEL6FUS";
  constexpr int kSize = sizeof kAlphabet - 1;
  std::string out = grouped;
  int salt = 11;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '-') continue;
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 0;
    salt = (salt * 31 + v + static_cast<int>(i)) % 9973;
    out[i] = kAlphabet[(v * 7 + salt) % kSize];
  }
  return out;
}

std::string GetMachineId() {
  return ScrambleMachineId(GroupMachineId(MachineIdProcessorText() + MachineIdDiskText()));
}

// stat follows symbolic links. A failure or a folder gives 0, the same as an empty file.
uint64_t GetFileSizeOf(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}
