// Content-Range values: "bytes X-Y/N", "bytes X-Y/*", "bytes */N".
#include "net/content_range.h"

#include <cctype>
#include <limits>

namespace net {

namespace {

// Reads a run of decimal digits; false when there is none or it overflows.
bool ReadNumber(std::string_view& s, std::int64_t& out) {
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  std::int64_t v = 0;
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
    const int d = s.front() - '0';
    // Stops before v * 10 + d can pass the int64 maximum: with v at the maximum divided by 10, a
    // digit of 8 or more is rejected.
    if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return false;
    v = v * 10 + d;
    s.remove_prefix(1);
  }
  out = v;
  return true;
}

bool Eat(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

void TrimSpaces(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
}

}  // namespace

ContentRange ParseContentRange(std::string_view s) {
  // Every failure returns this default, with valid false and all fields -1.
  ContentRange r;
  TrimSpaces(s);
  constexpr std::string_view kUnit = "bytes";
  if (s.size() < kUnit.size()) return r;
  // The unit matches without regard to case, so "Bytes" and "BYTES" are accepted too.
  for (size_t i = 0; i < kUnit.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != kUnit[i]) return r;
  s.remove_prefix(kUnit.size());
  // Whitespace must follow the unit, so "bytes5-9/10" is rejected.
  if (s.empty() || (s.front() != ' ' && s.front() != '\t')) return r;
  TrimSpaces(s);
  ContentRange out;
  if (Eat(s, '*')) {
    if (!Eat(s, '/') || !ReadNumber(s, out.total) || !s.empty()) return r;
    out.valid = true;
    return out;
  }
  if (!ReadNumber(s, out.first) || !Eat(s, '-') || !ReadNumber(s, out.last) || !Eat(s, '/')) return r;
  // A "*" total leaves total at -1, which IsPart reads as unknown.
  if (!Eat(s, '*') && !ReadNumber(s, out.total)) return r;
  // Anything left over rejects the value; trailing whitespace and line ends were trimmed earlier.
  if (!s.empty()) return r;
  out.valid = true;
  return out;
}

}  // namespace net
