// Text conversions and the small text formatters shared by every window.
// All program text is UTF-8; "multi" text is the locale's codeset (UTF-8 in practice).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_UTF8 = 65001;

// Code page text -> program text. Invalid bytes become U+FFFD.
std::string MultiToWide(unsigned codePage, std::string_view text);
// Program text -> code page text. Characters the code page lacks become "?".
std::string WideToMulti(unsigned codePage, std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes map to the code unit of the same value, the way
// a byte-wise widening would, so nothing is dropped from a log line.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends the UTF-16LE bytes of text to out.
void AppendUtf16Le(std::string& out, std::string_view text);

// "00:59", "10:00", "01:00:00", "100:00:00".
std::string FormatDuration(int64_t seconds);
// Scales a byte count: unit 0 TB, 1 GB, 2 MB, 3 KB; below 1 KiB reads as 1 KB.
int64_t ScaleByteCount(int64_t bytes, int& unit);
// The part after the last "/", else after the last "\", else empty.
std::string FileNameOfUrl(std::string_view url);
// A number as stream extraction reads it, with nothing but blanks after it.
bool IsNumeric(const std::string& text);
