// CDialogBuilder: builds a control tree from a skin file or text. Windows build their
// whole skin with it; list and tree rows are built from fragment files the same way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dui/control.h"
#include "dui/skin_parser.h"

namespace dui {

class CPaintManagerUI;

// Creates the controls of element names the toolkit does not know (the program's own
// classes such as a browser control or a video surface). className is the element
// name as written in the skin; compare it case-insensitively (EqualsNoCase). Return a
// new control (the builder owns it from then on), or null when the name is not yours
// (it is then reported as an unknown control).
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual std::unique_ptr<CControlUI> CreateControl(const std::string& className) = 0;
};

// Used on the UI thread only.
class CDialogBuilder {
 public:
  CDialogBuilder() = default;

  // xml: a file name resolved against the resource path, or the skin text itself when
  // it starts with '<'. The callback may be null; with a manager, <Window> settings,
  // fonts and defaults go into it and the controls take its defaults. Returns the root
  // control, or null when nothing could be built (the reason was reported).
  std::unique_ptr<CControlUI> Create(std::string_view xml, IDialogBuilderCallback* callback = nullptr,
                                     CPaintManagerUI* manager = nullptr);

  // Faults of the last Create.
  const std::vector<SkinIssue>& GetIssues() const { return m_issues; }

 private:
  std::vector<SkinIssue> m_issues;
};

// Case-insensitive ASCII comparison, for CreateControl implementations.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace dui
