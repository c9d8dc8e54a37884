// Value parsers of the skin language and the attribute table lookup.
#include "dui/attributes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace dui {
namespace {

// The cast to unsigned char keeps bytes above 0x7F from reaching isspace as negative values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads exactly `count` comma-separated integers.
bool ParseInts(std::string_view text, int* out, int count) {
  // Values go to a local buffer and reach out only after every part parses, so out is unchanged on
  // failure; count must not exceed 4.
  int values[4] = {};
  for (int i = 0; i < count; ++i) {
    size_t comma = text.find(',');
    // Every part but the last needs a comma and the last must hold none: with count 2, "1" fails
    // at i=0 and "1,2,3" fails at i=1 because "2,3" still has one.
    if ((i < count - 1) != (comma != std::string_view::npos)) return false;
    std::string_view part = i < count - 1 ? text.substr(0, comma) : text;
    if (!ParseInt(part, values[i])) return false;
    if (i < count - 1) text.remove_prefix(comma + 1);
  }
  std::copy(values, values + count, out);
  return true;
}

}  // namespace

bool ParseInt(std::string_view text, int& out) {
  text = Trim(text);
  // std::from_chars rejects a leading '+', so it is stripped here; a lone "+" then becomes empty
  // and fails, while " +42 " yields 42.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters fail the parse, so "12px" is rejected, and an int overflow is a from_chars
  // error; then 1000000 passes the range check and 1000001 fails.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (value > kMaxSkinNumber || value < -kMaxSkinNumber) return false;
  out = value;
  return true;
}

bool ParseBool(std::string_view text, bool& out) {
  text = Trim(text);
  // Case is ignored, so "TRUE" is accepted.
  if (EqualsNoCase(text, "true")) {
    out = true;
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    out = false;
    return true;
  }
  return false;
}

bool ParseColor(std::string_view text, Color& out) {
  text = Trim(text);
  if (text.empty() || text.front() != '#') return false;
  text.remove_prefix(1);
  if (text.size() != 8 && text.size() != 6) return false;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // Six digits get alpha 0xFF: "#FF0000" gives 0xFFFF0000, while "#80FF0000" is kept as written.
  out = text.size() == 6 ? (0xFF000000u | value) : value;
  return true;
}

bool ParseRect(std::string_view text, RECT& out) {
  int v[4];
  // ParseInt trims each part, so "0, 0, 10, 10" parses too.
  if (!ParseInts(text, v, 4)) return false;
  out.left = v[0];
  out.top = v[1];
  out.right = v[2];
  out.bottom = v[3];
  return true;
}

bool ParseSize(std::string_view text, SIZE& out) {
  int v[2];
  if (!ParseInts(text, v, 2)) return false;
  out.cx = v[0];
  out.cy = v[1];
  return true;
}

bool ParseHorzAlign(std::string_view text, unsigned& out) {
  text = Trim(text);
  // Unlike ParseBool, these names are case-sensitive, so "Left" fails.
  if (text == "left") out = DT_LEFT;
  else if (text == "center") out = DT_CENTER;
  else if (text == "right") out = DT_RIGHT;
  else return false;
  return true;
}

bool ParseVertAlign(std::string_view text, unsigned& out) {
  text = Trim(text);
  if (text == "top") out = DT_TOP;
  else if (text == "center" || text == "vcenter") out = DT_VCENTER;
  else if (text == "bottom") out = DT_BOTTOM;
  else return false;
  return true;
}

bool ParseImage(std::string_view text, ImageSpec& out, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  text = Trim(text);
  ImageSpec spec;
  // Text without '=' is a bare file name, even with spaces in it.
  if (text.find('=') == std::string_view::npos) {
    // A bare file name.
    if (text.find('\'') != std::string_view::npos) return fail("stray quote in picture name");
    spec.file = std::string(text);
    out = std::move(spec);
    return true;
  }
  // Each round consumes one key='value' pair, e.g. "file='a.png' fade='128'"; a value ends at the
  // next single quote, and a repeated key overwrites the earlier value.
  while (!text.empty()) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return fail("expected key='value' at '" + std::string(text) + "'");
    std::string_view key = Trim(text.substr(0, eq));
    text.remove_prefix(eq + 1);
    text = Trim(text);
    if (text.empty() || text.front() != '\'') return fail("value of '" + std::string(key) + "' must be quoted with '");
    size_t close = text.find('\'', 1);
    if (close == std::string_view::npos) return fail("unterminated value of '" + std::string(key) + "'");
    std::string_view value = text.substr(1, close - 1);
    text.remove_prefix(close + 1);
    text = Trim(text);
    if (key == "file") {
      spec.file = std::string(value);
    } else if (key == "dest") {
      if (!ParseRect(value, spec.dest)) return fail("bad dest '" + std::string(value) + "'");
      spec.hasDest = true;
    } else if (key == "source") {
      if (!ParseRect(value, spec.source)) return fail("bad source '" + std::string(value) + "'");
      spec.hasSource = true;
    } else if (key == "corner") {
      if (!ParseRect(value, spec.corner)) return fail("bad corner '" + std::string(value) + "'");
    } else if (key == "fade") {
      int fade = 0;
      if (!ParseInt(value, fade) || fade < 0 || fade > 255) return fail("bad fade '" + std::string(value) + "'");
      spec.fade = static_cast<uint8_t>(fade);
    } else {
      return fail("unknown key '" + std::string(key) + "'");
    }
  }
  // spec is local, so out stays unchanged on this and every earlier failure.
  if (spec.file.empty()) return fail("no file given");
  out = std::move(spec);
  return true;
}

bool ParseAttributeList(std::string_view text, AttributeList& out, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  text = Trim(text);
  while (!text.empty()) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return fail("expected name=\"value\" at '" + std::string(text) + "'");
    std::string_view name = Trim(text.substr(0, eq));
    // A name with inner whitespace, as in a b="1", is rejected.
    if (name.empty() || std::any_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
      return fail("bad attribute name '" + std::string(name) + "'");
    text.remove_prefix(eq + 1);
    text = Trim(text);
    if (text.empty() || (text.front() != '"' && text.front() != '\''))
      return fail("value of '" + std::string(name) + "' must be quoted");
    // The opening quote picks the closing one, so a single quote may sit inside double quotes.
    char quote = text.front();
    size_t close = text.find(quote, 1);
    if (close == std::string_view::npos) return fail("unterminated value of '" + std::string(name) + "'");
    // Pairs are appended to what out already holds, duplicates kept in order, values untrimmed;
    // empty text adds nothing and succeeds.
    out.emplace_back(std::string(name), std::string(text.substr(1, close - 1)));
    text.remove_prefix(close + 1);
    text = Trim(text);
  }
  return true;
}

const AttributeTable::Apply* AttributeTable::Find(std::string_view name) const {
  // The first match up the base_ chain wins, so a derived redefinition hides the base entry; the
  // transparent Hash and std::equal_to<> let a string_view be looked up without building a
  // std::string.
  for (const AttributeTable* t = this; t; t = t->base_) {
    auto it = t->entries_.find(name);
    if (it != t->entries_.end()) return &it->second;
  }
  return nullptr;
}

std::vector<std::string> AttributeTable::Names() const {
  // The set merges names defined at several levels and yields them sorted.
  std::set<std::string> names;
  for (const AttributeTable* t = this; t; t = t->base_)
    for (const auto& [name, apply] : t->entries_) names.insert(name);
  return {names.begin(), names.end()};
}

}  // namespace dui
