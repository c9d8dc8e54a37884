// Attribute values of the skin language and the per-class attribute tables.
// Parsers are pure functions (no display needed); tables map an attribute name to a
// parser and a setter, so a control declares its attributes once, in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "win/window.h"

namespace dui {

using win::POINT;
using win::RECT;
using win::SIZE;

// Colours are 0xAARRGGBB. Skins write "#AARRGGBB"; "#RRGGBB" is taken as opaque.
using Color = uint32_t;

// A picture reference: a bare file name, or file='x.png' dest='l,t,r,b'
// source='l,t,r,b' corner='l,t,r,b' fade='0..255'. dest is relative to the control;
// source selects part of the picture; corner keeps the edges unstretched (nine-patch).
struct ImageSpec {
  std::string file;
  RECT dest{};
  RECT source{};
  RECT corner{};
  bool hasDest = false;
  bool hasSource = false;
  uint8_t fade = 255;
  bool IsEmpty() const { return file.empty(); }
};

// Horizontal and vertical text placement and text flags (one bit set, like DrawText's).
enum TextStyle : unsigned {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_TOP = 0x0,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_END_ELLIPSIS = 0x8000,
};
constexpr unsigned kHorzAlignMask = DT_CENTER | DT_RIGHT;
constexpr unsigned kVertAlignMask = DT_VCENTER | DT_BOTTOM;

// Numbers in skins stay within ±kMaxSkinNumber, so layout sums cannot overflow.
constexpr int kMaxSkinNumber = 1000000;

// Value parsers: true and the value on success; false leaves `out` unchanged.
bool ParseInt(std::string_view text, int& out);
bool ParseBool(std::string_view text, bool& out);               // "true" / "false"
bool ParseColor(std::string_view text, Color& out);             // "#AARRGGBB" or "#RRGGBB"
bool ParseRect(std::string_view text, RECT& out);               // "l,t,r,b"
bool ParseSize(std::string_view text, SIZE& out);               // "cx,cy"
bool ParseHorzAlign(std::string_view text, unsigned& out);      // left, center, right
bool ParseVertAlign(std::string_view text, unsigned& out);      // top, center|vcenter, bottom
// On failure `error` (when given) says what was wrong, e.g. "unknown key 'mask'".
bool ParseImage(std::string_view text, ImageSpec& out, std::string* error = nullptr);

// Splits `name="value" name2='value2'` into pairs, in order. False on a malformed list
// (the pairs before the fault are still returned) with the reason in `error`.
using AttributeList = std::vector<std::pair<std::string, std::string>>;
bool ParseAttributeList(std::string_view text, AttributeList& out, std::string* error = nullptr);

enum class AttrStatus { Ok, Unknown, BadValue };

class CControlUI;

// The attributes of one control class. A table names its base class's table, so a
// lookup walks from the most derived class up; a derived class may redefine a name.
//
// A control class declares its table like this (in its .cpp):
//
//   const dui::AttributeTable& CButtonUI::StaticAttributes() {
//     static const dui::AttributeTable table =
//         dui::AttributeTable::Derive(CLabelUI::StaticAttributes())
//             .Add("normalimage", &dui::ParseImage, &CButtonUI::SetNormalImage)
//             .Add("group", &CButtonUI::SetGroup);   // plain strings need no parser
//     return table;
//   }
//
// Every class also offers `static const AttributeTable& StaticAttributes()` returning
// the same table, so that derived classes can name it as their base (the override of
// GetAttributeTable just returns StaticAttributes()). Setters are member functions taking the
// parsed value (by value or const&). Parsers are bool(std::string_view, T&) or
// bool(std::string_view, T&, std::string*). The table is immutable once built.
class AttributeTable {
 public:
  // Applies value to the control; false when the value does not parse.
  using Apply = std::function<bool(CControlUI&, std::string_view value, std::string* error)>;

  AttributeTable() = default;
  explicit AttributeTable(const AttributeTable* base) : base_(base) {}

  // A table whose lookups fall back to base (the base class's table).
  static AttributeTable Derive(const AttributeTable& base) { return AttributeTable(&base); }

  AttributeTable& AddRaw(std::string name, Apply apply) {
    entries_[std::move(name)] = std::move(apply);
    return *this;
  }

  // Parsed attribute: parser + member setter.
  template <class T, class C, class Arg>
  AttributeTable& Add(std::string name, bool (*parse)(std::string_view, T&), void (C::*set)(Arg)) {
    return AddRaw(std::move(name), [parse, set](CControlUI& c, std::string_view v, std::string*) {
      T value{};
      if (!parse(v, value)) return false;
      (static_cast<C&>(c).*set)(std::move(value));
      return true;
    });
  }
  template <class T, class C, class Arg>
  AttributeTable& Add(std::string name, bool (*parse)(std::string_view, T&, std::string*),
                      void (C::*set)(Arg)) {
    return AddRaw(std::move(name), [parse, set](CControlUI& c, std::string_view v, std::string* e) {
      T value{};
      if (!parse(v, value, e)) return false;
      (static_cast<C&>(c).*set)(std::move(value));
      return true;
    });
  }
  // Plain text attribute: the setter takes the string as written.
  template <class C, class Arg>
  AttributeTable& Add(std::string name, void (C::*set)(Arg)) {
    return AddRaw(std::move(name), [set](CControlUI& c, std::string_view v, std::string*) {
      (static_cast<C&>(c).*set)(std::string(v));
      return true;
    });
  }

  // The entry for name in this table or a base table, or null.
  const Apply* Find(std::string_view name) const;
  // Every attribute name this table and its bases accept (for diagnostics and tests).
  std::vector<std::string> Names() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  const AttributeTable* base_ = nullptr;
  std::unordered_map<std::string, Apply, Hash, std::equal_to<>> entries_;
};

}  // namespace dui
