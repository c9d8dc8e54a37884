// The skin language: <Window>, <Font>, <Default>, <Include> and controls by element
// name. The element → class table lives here; control classes register into it.
// Faults (broken XML, unknown element or attribute, bad value, missing picture) are
// reported through win::Diag with the file, line and attribute, and the parser goes on
// with what it can build.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dui/control.h"

namespace dui {

class CPaintManagerUI;
class IDialogBuilderCallback;

using ControlFactory = std::function<std::unique_ptr<CControlUI>()>;

// Makes <elementName> build a control of a class. Element names compare exactly, as
// skins write them ("Button", "VerticalLayout"). A later registration replaces an
// earlier one. Returns true so it can initialise a static.
bool RegisterControlClass(std::string elementName, ControlFactory factory);
// A control of the registered class, or null when the name is unknown.
std::unique_ptr<CControlUI> CreateRegisteredControl(std::string_view elementName);
bool IsRegisteredControlClass(std::string_view elementName);

// In a control's .cpp:  DUI_REGISTER_CONTROL(Button, CButtonUI);
#define DUI_REGISTER_CONTROL(element, cls)                                              \
  static const bool dui_registered_##cls = ::dui::RegisterControlClass(#element, [] { \
    return std::unique_ptr<::dui::CControlUI>(std::make_unique<cls>());                 \
  })

// One fault found while reading a skin.
struct SkinIssue {
  std::string file;   // the file name as given, or "<string>"
  int line = 0;       // 1-based; 0 when unknown
  std::string text;   // what is wrong, naming the element and attribute
};

// Reads one skin document into controls. Window settings, fonts and defaults go into
// the paint manager (when given). Used on the UI thread (or any single thread in tests).
class SkinParser {
 public:
  SkinParser(IDialogBuilderCallback* callback, CPaintManagerUI* manager);

  // Loads a file resolved against the resource path and builds its first control
  // (the root). Null when nothing could be built.
  std::unique_ptr<CControlUI> ParseFile(const std::string& fileName);
  std::unique_ptr<CControlUI> ParseText(std::string_view xml, const std::string& nameForErrors = "<string>");

  // Every fault met so far; each was also reported through win::Diag.
  const std::vector<SkinIssue>& Issues() const { return m_issues; }

 private:
  struct Source;
  std::unique_ptr<CControlUI> Parse(const Source& src, int depth);
  void ParseWindowChildren(const Source& src, const void* node, CControlUI* parent,
                           std::vector<std::unique_ptr<CControlUI>>* roots, int depth);
  std::unique_ptr<CControlUI> BuildControl(const Source& src, const void* node, int depth);
  void ApplyWindowAttributes(const Source& src, const void* node);
  void ReadFont(const Source& src, const void* node);
  void ReadDefault(const Source& src, const void* node);
  void Include(const Source& src, const void* node, CControlUI* parent,
               std::vector<std::unique_ptr<CControlUI>>* roots, int depth);
  void Report(const Source& src, const void* node, std::string text);

  IDialogBuilderCallback* m_callback;
  CPaintManagerUI* m_manager;
  std::vector<SkinIssue> m_issues;
};

}  // namespace dui
