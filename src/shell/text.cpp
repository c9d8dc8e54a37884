// Conversions through iconv for the locale's codeset and hand-written UTF-8/UTF-16
// coding for the log, which runs on every line.
#include "shell/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The locale's codeset; the C locale's ASCII is read as UTF-8, which it is a subset of.
std::string LocaleCodeset(unsigned codePage) {
  // The code page only decides between CP_UTF8 and the locale. CP_ACP and any other value use the
  // codeset of the locale the process has set.
  if (codePage == CP_UTF8) return "UTF-8";
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || *cs == '\0' || std::strcmp(cs, "ANSI_X3.4-1968") == 0 || std::strcmp(cs, "ASCII") == 0)
    return "UTF-8";
  return cs;
}

// Only these three spellings take the UTF-8 path; any other name goes to iconv as a named codeset.
bool IsUtf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8"; }

// Converts with iconv, replacing what cannot be converted and skipping one input byte.
std::string Convert(const std::string& from, const std::string& to, std::string_view text, const char* replacement) {
  // A codeset iconv cannot open gives back the text unconverted.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  // Starts at four output bytes per input byte plus slack; E2BIG below doubles the buffer when
  // that is not enough.
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    // A return other than -1 means all the input was consumed.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = out.size() - outLeft;
      out.resize(out.size() * 2);
      // resize may move the buffer, so the output pointer is rebuilt from the byte count already
      // used.
      outPtr = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: replace one byte and go on.
    size_t rlen = std::strlen(replacement);
    if (outLeft < rlen) {
      size_t used = out.size() - outLeft;
      out.resize(out.size() * 2 + rlen);
      outPtr = out.data() + used;
      outLeft = out.size() - used;
    }
    // Example, UTF-8 to UTF-8 of "ab", byte FF, "c": iconv stops at FF, the three replacement
    // bytes are written, FF is skipped and the next call converts "c". Any errno other than E2BIG
    // takes this path.
    std::memcpy(outPtr, replacement, rlen);
    outPtr += rlen;
    outLeft -= rlen;
    ++in;
    --inLeft;
  }
  // Drops the unused tail of the buffer.
  out.resize(out.size() - outLeft);
  iconv_close(cd);
  return out;
}

// Decodes one UTF-8 sequence at text[i]; returns the code point or -1 for an invalid byte.
int32_t DecodeUtf8(std::string_view text, size_t& i) {
  // The caller keeps i < text.size(). On success i moves past the sequence; on -1 it is left
  // unchanged, so the caller can take the lead byte alone.
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // C0, C1 and F5..FF can only start overlong or out-of-range sequences, so they count as invalid,
  // as does a sequence cut off at the end of the text.
  const int len = (b0 >= 0xC2 && b0 <= 0xDF) ? 2 : (b0 >= 0xE0 && b0 <= 0xEF) ? 3 : (b0 >= 0xF0 && b0 <= 0xF4) ? 4 : 0;
  if (len == 0 || i + len > text.size()) return -1;
  // 0x7F >> len keeps the lead byte's payload bits: 5 for two bytes, 4 for three, 3 for four.
  // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  int32_t cp = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong three- and four-byte forms, surrogate code points and values past U+10FFFF.
  // Two-byte overlongs were already excluded by the lead byte range.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return -1;
  i += len;
  return cp;
}

template <class Emit>
void ForEachUnit(std::string_view text, Emit emit) {
  size_t i = 0;
  while (i < text.size()) {
    int32_t cp = DecodeUtf8(text, i);
    if (cp < 0) {
      emit(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
      ++i;
    } else if (cp >= 0x10000) {
      // Example, U+1F600: the subtraction leaves 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00
      // + 0x200 = 0xDE00.
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      emit(static_cast<char16_t>(cp));
    }
  }
}

}  // namespace

std::string MultiToWide(unsigned codePage, std::string_view text) {
  if (text.empty()) return {};
  const std::string cs = LocaleCodeset(codePage);
  // Converting UTF-8 to UTF-8 still checks the bytes, so invalid ones become U+FFFD.
  if (IsUtf8(cs)) return Convert("UTF-8", "UTF-8", text, "\xEF\xBF\xBD");
  return Convert(cs, "UTF-8", text, "\xEF\xBF\xBD");
}

std::string WideToMulti(unsigned codePage, std::string_view text) {
  if (text.empty()) return {};
  const std::string cs = LocaleCodeset(codePage);
  // The text is already UTF-8, so it is returned as it is, without a check.
  if (IsUtf8(cs)) return std::string(text);
  return Convert("UTF-8", cs, text, "?");
}

// The second step returns its input unchanged for CP_UTF8; the work is the conversion from the
// locale's codeset.
std::string AnsiToUtf8(std::string_view text) { return WideToMulti(CP_UTF8, MultiToWide(CP_ACP, text)); }
// The UTF-8 is checked first, then converted to the locale's codeset.
std::string Utf8ToAnsi(std::string_view text) { return WideToMulti(CP_ACP, MultiToWide(CP_UTF8, text)); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // The number of units never exceeds the number of bytes, so this one reserve is enough.
  out.reserve(text.size());
  ForEachUnit(text, [&](char16_t u) { out.push_back(u); });
  return out;
}

void AppendUtf16Le(std::string& out, std::string_view text) {
  // Every input byte yields at most two output bytes (a four-byte sequence gives a
  // surrogate pair), so one resize up front lets the loop write through a pointer.
  const size_t base = out.size();
  out.resize(base + text.size() * 2);
  char* p = out.data() + base;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {  // ASCII, the common case in log lines
      *p++ = static_cast<char>(b);
      *p++ = '\0';
      ++i;
      continue;
    }
    int32_t cp = DecodeUtf8(text, i);
    if (cp < 0) {
      // An invalid byte becomes a unit of the same value, one unit per byte.
      cp = b;
      ++i;
    }
    // Low byte first, for little-endian order.
    auto put = [&p](uint32_t unit) {
      *p++ = static_cast<char>(unit & 0xFF);
      *p++ = static_cast<char>(unit >> 8);
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 + (static_cast<uint32_t>(cp) >> 10));
      put(0xDC00 + (static_cast<uint32_t>(cp) & 0x3FF));
    } else {
      put(static_cast<uint32_t>(cp));
    }
  }
  // Shrinks from the worst-case size to the bytes actually written.
  out.resize(static_cast<size_t>(p - out.data()));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // A unit below U+10000 needs at most three bytes, and a pair's four bytes come from two units.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A pair is joined only when a high surrogate is followed by a low one: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any unpaired surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string FormatDuration(int64_t seconds) {
  // Hours appear only when nonzero, while minutes and seconds always take two digits. Example:
  // 3600 gives hours 1 and rest 0, so "01:" + "00:" + "00".
  if (seconds == 0) return "00:00";
  const int64_t hours = seconds / 3600;
  const int64_t rest = seconds % 3600;
  const int64_t minutes = rest / 60;
  const int64_t secs = rest % 60;
  std::string out;
  char buf[32];
  if (hours != 0) {
    std::snprintf(buf, sizeof buf, "%02lld:", static_cast<long long>(hours));
    out += buf;
  }
  if (minutes != 0) {
    std::snprintf(buf, sizeof buf, "%02lld:", static_cast<long long>(minutes));
    out += buf;
  } else {
    out += "00:";
  }
  if (secs != 0) {
    std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(secs));
    out += buf;
  } else {
    out += "00";
  }
  return out;
}

// Integer division truncates, so 1.5 GiB gives 1 with unit 1. Anything below 1 KiB, zero and
// negative values included, gives 1 with unit 3; 2047 bytes also gives 1 KB.
int64_t ScaleByteCount(int64_t bytes, int& unit) {
  constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024, kTiB = kGiB * 1024;
  if (bytes >= kTiB) {
    unit = 0;
    return bytes / kTiB;
  }
  if (bytes >= kGiB) {
    unit = 1;
    return bytes / kGiB;
  }
  if (bytes >= kMiB) {
    unit = 2;
    return bytes / kMiB;
  }
  unit = 3;
  return bytes >= kKiB ? bytes / kKiB : 1;
}

// The backslash is searched only when there is no "/" at all, so "a\b/c" gives "c", and a trailing
// separator gives empty.
std::string FileNameOfUrl(std::string_view url) {
  size_t pos = url.rfind('/');
  if (pos == std::string_view::npos) pos = url.rfind('\\');
  if (pos == std::string_view::npos) return {};
  return std::string(url.substr(pos + 1));
}

// The extraction skips leading blanks and std::ws skips trailing ones: " 12 " and "1e5" pass,
// while "12a" and "" fail.
bool IsNumeric(const std::string& text) {
  std::istringstream in(text);
  double value;
  in >> value;
  if (in.fail()) return false;
  in >> std::ws;
  return in.eof();
}
