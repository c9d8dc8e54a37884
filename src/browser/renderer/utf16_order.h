// Ordering of UTF-8 texts by their UTF-16 code units, the order the callback map
// of the web process keeps its call names in.
#pragma once

#include <string>

#include "shell/text.h"

namespace cef {

// UTF-8 byte order equals code point order, which differs from UTF-16 code unit
// order only above the surrogates; texts are compared as UTF-16 for that reason.
inline bool Utf16Less(const std::string& a, const std::string& b) {
  if (a == b) return false;
  const std::u16string ua = Utf8ToUtf16(a);
  const std::u16string ub = Utf8ToUtf16(b);
  if (ua != ub) return ua < ub;
  return a < b;  // differing bytes that convert alike (invalid UTF-8)
}

}  // namespace cef
