// Reads skin XML with pugixml into controls, reporting every fault with file and line.
#include "dui/skin_parser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/image_cache.h"
#include "dui/paint_manager.h"
#include "win/diag.h"

namespace dui {
namespace {

// Parse starts at depth 0 and each <Include> builds its file one level deeper, so up to 16 nested
// includes are built and the next is refused; nesting of controls inside one file does not count.
constexpr int kMaxIncludeDepth = 16;
// 8 << 20 is 8 × 1,048,576 = 8,388,608 bytes, the 8 MiB named in the error text.
constexpr std::uintmax_t kMaxSkinFileBytes = 8u << 20;

// Reads a skin file; only regular files of sane size (never a device or a FIFO).
bool ReadSkinFile(const std::string& path, std::string& text, std::string& error) {
  // The error_code overloads keep filesystem faults from throwing; a missing path makes
  // is_regular_file false, which lands in the first check.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "not a readable file";
    return false;
  }
  if (std::filesystem::file_size(path, ec) > kMaxSkinFileBytes) {
    error = "larger than 8 MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  // Reads the whole stream through its buffer in one step; binary mode keeps line endings as they
  // are, so the offsets pugixml reports match the text LineOf counts in.
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// A function-local static, so controls registering through DUI_REGISTER_CONTROL from statics in
// other files find it constructed whatever the start-up order; std::less<> lets find and count
// take a string_view without building a string.
std::map<std::string, ControlFactory, std::less<>>& Registry() {
  static std::map<std::string, ControlFactory, std::less<>> registry;
  return registry;
}

// The header hides pugixml behind const void*; every such pointer passed in this file points at a
// pugi::xml_node, and this turns it back into one.
const pugi::xml_node& Node(const void* p) { return *static_cast<const pugi::xml_node*>(p); }

}  // namespace

bool RegisterControlClass(std::string elementName, ControlFactory factory) {
  // operator[] overwrites, so a second registration of the same name replaces the first.
  Registry()[std::move(elementName)] = std::move(factory);
  return true;
}

std::unique_ptr<CControlUI> CreateRegisteredControl(std::string_view elementName) {
  auto it = Registry().find(elementName);
  // An entry with an empty factory still counts as registered for IsRegisteredControlClass but
  // yields null here.
  if (it == Registry().end() || !it->second) return nullptr;
  return it->second();
}

bool IsRegisteredControlClass(std::string_view elementName) { return Registry().count(elementName) != 0; }

struct SkinParser::Source {
  std::string name;
  std::string text;
  int LineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    size_t end = std::min(static_cast<size_t>(offset), text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n'));
  }
};

SkinParser::SkinParser(IDialogBuilderCallback* callback, CPaintManagerUI* manager)
    : m_callback(callback), m_manager(manager) {}

void SkinParser::Report(const Source& src, const void* node, std::string text) {
  // Without a node the line is 0; otherwise the node's byte offset in the source text is turned
  // into a line.
  SkinIssue issue{src.name, node ? src.LineOf(Node(node).offset_debug()) : 0, std::move(text)};
  win::Diag(win::DiagLevel::Error,
            "dui: skin " + issue.file + ":" + std::to_string(issue.line) + ": " + issue.text);
  m_issues.push_back(std::move(issue));
}

std::unique_ptr<CControlUI> SkinParser::ParseFile(const std::string& fileName) {
  // Issues name the file as given, while the message quotes the resolved path.
  std::string path = ImageCache::Resolve(fileName), text, error;
  if (!ReadSkinFile(path, text, error)) {
    // An empty Source is enough here, since Report is given no node and needs only the name.
    Source src{fileName, {}};
    Report(src, nullptr, "cannot open skin file " + path + ": " + error);
    return nullptr;
  }
  return Parse(Source{fileName, std::move(text)}, 0);
}

std::unique_ptr<CControlUI> SkinParser::ParseText(std::string_view xml, const std::string& nameForErrors) {
  return Parse(Source{nameForErrors, std::string(xml)}, 0);
}

std::unique_ptr<CControlUI> SkinParser::Parse(const Source& src, int depth) {
  pugi::xml_document doc;
  pugi::xml_parse_result result =
      doc.load_buffer(src.text.data(), src.text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    // pugixml keeps what it read before the fault: build that.
    SkinIssue issue{src.name, src.LineOf(result.offset), std::string("broken XML: ") + result.description()};
    win::Diag(win::DiagLevel::Error, "dui: skin " + issue.file + ":" + std::to_string(issue.line) + ": " + issue.text);
    m_issues.push_back(std::move(issue));
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    // When the XML was broken its fault is already recorded, so a missing root adds no second
    // issue.
    if (result) Report(src, nullptr, "no root element");
    return nullptr;
  }
  // A root other than <Window> is a single control tree; window attributes, fonts and defaults are
  // read only under a <Window> root.
  if (std::string_view(root.name()) != "Window") return BuildControl(src, &root, depth);

  ApplyWindowAttributes(src, &root);
  std::vector<std::unique_ptr<CControlUI>> roots;
  // With a null parent, top-level controls collect in roots instead of being added to a container.
  ParseWindowChildren(src, &root, nullptr, &roots, depth);
  if (roots.empty()) return nullptr;
  for (size_t i = 1; i < roots.size(); ++i)
    Report(src, &root, "more than one top-level control in <Window>: extra <" + std::string(roots[i]->GetClass()) +
                           "> ignored");
  // Controls past the first are reported and then destroyed along with the vector.
  return std::move(roots.front());
}

void SkinParser::ParseWindowChildren(const Source& src, const void* nodePtr, CControlUI* parent,
                                     std::vector<std::unique_ptr<CControlUI>>* roots, int depth) {
  for (pugi::xml_node child : Node(nodePtr).children()) {
    // Text, comments and other non-element nodes are skipped without an issue.
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name == "Font") {
      ReadFont(src, &child);
    } else if (name == "Default") {
      ReadDefault(src, &child);
    } else if (name == "Include") {
      Include(src, &child, parent, roots, depth);
    } else if (auto control = BuildControl(src, &child, depth)) {
      // Children go into the parent when it is a container, otherwise into roots when given; with
      // neither, the built control is destroyed at the end of scope.
      if (auto* container = dynamic_cast<CContainerUI*>(parent))
        container->Add(std::move(control));
      else if (roots)
        roots->push_back(std::move(control));
    }
  }
}

void SkinParser::ApplyWindowAttributes(const Source& src, const void* nodePtr) {
  for (pugi::xml_attribute attr : Node(nodePtr).attributes()) {
    std::string_view name = attr.name(), value = attr.value();
    // Unknown attributes continue past the check below, so only recognised attributes with bad
    // values reach it.
    bool ok = true;
    SIZE sz{};
    RECT rc{};
    Color color = 0;
    if (name == "size") {
      ok = ParseSize(value, sz) && sz.cx >= 0 && sz.cy >= 0;
      // Values are validated even without a paint manager, so faults are reported either way; only
      // storing needs m_manager. A size needs both parts non-negative, so "400,-1" is a bad value.
      if (ok && m_manager) m_manager->SetInitSize(sz);
    } else if (name == "caption") {
      ok = ParseRect(value, rc);
      if (ok && m_manager) m_manager->SetCaptionRect(rc);
    } else if (name == "roundcorner") {
      ok = ParseSize(value, sz);
      if (ok && m_manager) m_manager->SetRoundCorner(sz);
    } else if (name == "mininfo") {
      ok = ParseSize(value, sz);
      if (ok && m_manager) m_manager->SetMinInfo(sz);
    } else if (name == "maxinfo") {
      ok = ParseSize(value, sz);
      if (ok && m_manager) m_manager->SetMaxInfo(sz);
    } else if (name == "sizebox") {
      ok = ParseRect(value, rc);
      if (ok && m_manager) m_manager->SetSizeBox(rc);
    } else if (name == "defaultfontcolor") {
      ok = ParseColor(value, color);
      if (ok && m_manager) m_manager->SetDefaultTextColor(color);
    } else if (name == "disabledfontcolor") {
      ok = ParseColor(value, color);
      if (ok && m_manager) m_manager->SetDefaultDisabledColor(color);
    } else {
      Report(src, nodePtr, "unknown attribute '" + std::string(name) + "' of <Window>");
      continue;
    }
    if (!ok)
      Report(src, nodePtr, "bad value '" + std::string(value) + "' for attribute '" + std::string(name) + "' of <Window>");
  }
}

void SkinParser::ReadFont(const Source& src, const void* nodePtr) {
  FontInfo font;
  // -1 marks that no id was seen; a given id must be non-negative.
  int id = -1;
  bool isDefault = false, ok = true;
  for (pugi::xml_attribute attr : Node(nodePtr).attributes()) {
    std::string_view name = attr.name(), value = attr.value();
    bool good = true;
    if (name == "id") good = ParseInt(value, id) && id >= 0;
    else if (name == "name") font.family = std::string(value);
    else if (name == "size") good = ParseInt(value, font.size) && font.size > 0;
    else if (name == "bold") good = ParseBool(value, font.bold);
    else if (name == "underline") good = ParseBool(value, font.underline);
    else if (name == "italic") good = ParseBool(value, font.italic);
    else if (name == "default") good = ParseBool(value, isDefault);
    else {
      Report(src, nodePtr, "unknown attribute '" + std::string(name) + "' of <Font>");
      continue;
    }
    if (!good) {
      Report(src, nodePtr, "bad value '" + std::string(value) + "' for attribute '" + std::string(name) + "' of <Font>");
      // One bad attribute keeps the font from being added, but the loop goes on so every fault in
      // the element is reported.
      ok = false;
    }
  }
  // The missing-id message is given only when every attribute parsed; with a bad attribute the
  // font is dropped without it.
  if (id < 0 && ok) {
    Report(src, nodePtr, "<Font> without an id");
    return;
  }
  if (ok && m_manager) m_manager->AddFont(id, std::move(font), isDefault);
}

void SkinParser::ReadDefault(const Source& src, const void* nodePtr) {
  const pugi::xml_node& node = Node(nodePtr);
  std::string name, value;
  bool hasName = false, hasValue = false;
  for (pugi::xml_attribute attr : node.attributes()) {
    std::string_view an = attr.name();
    if (an == "name") {
      name = attr.value();
      hasName = true;
    } else if (an == "value") {
      value = attr.value();
      hasValue = true;
    } else if (an == "shared") {
      // Accepted for compatibility: defaults are per window here.
    } else {
      Report(src, nodePtr, "unknown attribute '" + std::string(an) + "' of <Default>");
    }
  }
  // Both attributes must be present; an empty value still counts as present.
  if (!hasName || !hasValue) {
    Report(src, nodePtr, "<Default> needs name and value");
    return;
  }
  AttributeList pairs;
  std::string error;
  // The value is parsed here only to report its faults; the raw string is stored and parsed again
  // by BuildControl for each control of that element.
  if (!ParseAttributeList(value, pairs, &error)) Report(src, nodePtr, "<Default name='" + name + "'>: " + error);
  if (m_manager) m_manager->AddDefaultAttributeList(std::move(name), std::move(value));
}

void SkinParser::Include(const Source& src, const void* nodePtr, CControlUI* parent,
                         std::vector<std::unique_ptr<CControlUI>>* roots, int depth) {
  const pugi::xml_node& node = Node(nodePtr);
  std::string file;
  // Defaults to one copy; count 0 builds nothing, and count 3 builds the file's content three
  // times.
  int count = 1;
  for (pugi::xml_attribute attr : node.attributes()) {
    std::string_view an = attr.name();
    if (an == "source") {
      file = attr.value();
    } else if (an == "count") {
      if (!ParseInt(attr.value(), count) || count < 0)
        Report(src, nodePtr, "bad value '" + std::string(attr.value()) + "' for attribute 'count' of <Include>");
    } else {
      Report(src, nodePtr, "unknown attribute '" + std::string(an) + "' of <Include>");
    }
  }
  if (file.empty()) {
    Report(src, nodePtr, "<Include> without a source");
    return;
  }
  // Checked before the file is read, so a file that includes itself stops after 16 levels instead
  // of recursing without end.
  if (depth + 1 > kMaxIncludeDepth) {
    Report(src, nodePtr, "<Include source='" + file + "'> nested too deeply (a file including itself?)");
    return;
  }
  std::string path = ImageCache::Resolve(file), text, error;
  if (!ReadSkinFile(path, text, error)) {
    Report(src, nodePtr, "cannot open included skin file " + path + ": " + error);
    return;
  }
  // Issues from the included content name the included file, not the including one.
  Source inc{file, std::move(text)};
  for (int i = 0; i < count; ++i) {
    // Each copy is built from a fresh parse of the same text, so every repetition yields its own
    // controls; a broken file has its fault recorded once per copy.
    pugi::xml_document doc;
    pugi::xml_parse_result result =
        doc.load_buffer(inc.text.data(), inc.text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      SkinIssue issue{inc.name, inc.LineOf(result.offset), std::string("broken XML: ") + result.description()};
      win::Diag(win::DiagLevel::Error, "dui: skin " + issue.file + ":" + std::to_string(issue.line) + ": " + issue.text);
      m_issues.push_back(std::move(issue));
    }
    pugi::xml_node root = doc.document_element();
    // Without a root element there is nothing to build, so the remaining copies are skipped too.
    if (!root) return;
    // An included <Window> contributes its children into the same parent or roots; its own
    // attributes are not applied.
    if (std::string_view(root.name()) == "Window") {
      ParseWindowChildren(inc, &root, parent, roots, depth + 1);
    } else if (auto control = BuildControl(inc, &root, depth + 1)) {
      if (auto* container = dynamic_cast<CContainerUI*>(parent))
        container->Add(std::move(control));
      else if (roots)
        roots->push_back(std::move(control));
    }
  }
}

std::unique_ptr<CControlUI> SkinParser::BuildControl(const Source& src, const void* nodePtr, int depth) {
  const pugi::xml_node& node = Node(nodePtr);
  std::string element = node.name();
  // Registered classes take precedence; the callback is asked only when the registry yields no
  // control.
  std::unique_ptr<CControlUI> control = CreateRegisteredControl(element);
  if (!control && m_callback) control = m_callback->CreateControl(element);
  if (!control) {
    Report(src, nodePtr, "unknown control <" + element + "> (skipped with its children)");
    return nullptr;
  }
  // Routes one attribute through the control's attribute table and turns its status into an issue;
  // origin tells the reader whether the setting came from a <Default>.
  auto apply = [&](std::string_view name, std::string_view value, const char* origin) {
    std::string reason;
    switch (control->SetAttribute(name, value, &reason)) {
      case AttrStatus::Ok:
        break;
      case AttrStatus::Unknown:
        Report(src, nodePtr, "unknown attribute '" + std::string(name) + "' of <" + element + ">" + origin);
        break;
      case AttrStatus::BadValue:
        Report(src, nodePtr,
               "bad value '" + std::string(value) + "' for attribute '" + std::string(name) + "' of <" + element + ">" +
                   origin + (reason.empty() ? "" : ": " + reason));
        break;
    }
  };
  if (m_manager) {
    // Defaults for this element name are applied first and the element's own attributes after
    // them.
    if (const std::string* defaults = m_manager->GetDefaultAttributeList(element)) {
      AttributeList pairs;
      ParseAttributeList(*defaults, pairs);  // faults were reported at the <Default>
      for (const auto& [name, value] : pairs) apply(name, value, " (from <Default>)");
    }
  }
  for (pugi::xml_attribute attr : node.attributes()) apply(attr.name(), attr.value(), "");

  // Only containers may hold children; the check runs per child so each ignored child gets its own
  // issue at its own line.
  auto* container = dynamic_cast<CContainerUI*>(control.get());
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (!container) {
      Report(src, &child, "<" + element + "> cannot hold child <" + child.name() + "> (ignored)");
      continue;
    }
    std::string_view childName = child.name();
    if (childName == "Include") {
      // Included controls are added straight into this container; roots is null because nothing
      // here collects top-level controls.
      Include(src, &child, container, nullptr, depth);
    } else if (childName == "Font" || childName == "Default") {
      Report(src, &child, "<" + std::string(childName) + "> belongs in <Window> (ignored)");
    } else if (auto built = BuildControl(src, &child, depth)) {
      container->Add(std::move(built));
    }
  }
  return control;
}

}  // namespace dui
