// Builds control trees from skin files or text.
#include "dui/dialog_builder.h"

#include <algorithm>
#include <cctype>

namespace dui {

// Leading spaces, tabs and line breaks are skipped before the '<' test, so skin text that starts
// with a newline is still parsed as text. Empty or all-blank input goes to ParseFile. Each call
// replaces m_issues with the issues of this parse only.
std::unique_ptr<CControlUI> CDialogBuilder::Create(std::string_view xml, IDialogBuilderCallback* callback,
                                                   CPaintManagerUI* manager) {
  SkinParser parser(callback, manager);
  size_t first = xml.find_first_not_of(" \t\r\n");
  std::unique_ptr<CControlUI> root = first != std::string_view::npos && xml[first] == '<'
                                         ? parser.ParseText(xml)
                                         : parser.ParseFile(std::string(xml));
  m_issues = parser.Issues();
  return root;
}

// Unequal lengths return false at once. The chars are cast to unsigned char before tolower,
// because a negative char value is undefined for it.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace dui
