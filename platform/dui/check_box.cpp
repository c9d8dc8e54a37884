#include "dui/check_box.h"

namespace dui {

std::string_view CCheckBoxUI::GetClass() const { return "CheckBox"; }

const AttributeTable& CCheckBoxUI::StaticAttributes() {
  // A check box has no group: the attribute is refused rather than silently grouping.
  static const AttributeTable table =
      AttributeTable::Derive(COptionUI::StaticAttributes())
          .Add("checked", &ParseBool, &CCheckBoxUI::SetCheckAttr)
          .AddRaw("group", [](CControlUI&, std::string_view, std::string* error) {
            if (error) *error = "a check box cannot be grouped; use an Option";
            return false;
          });
  return table;
}

const AttributeTable& CCheckBoxUI::GetAttributeTable() const { return StaticAttributes(); }

}  // namespace dui
