// Registers the skin element names of the controls library and installs its scroll
// bar into every scrolling container. The library is linked whole, so these run at
// start-up of any program using the toolkit.
#include "dui/button.h"
#include "dui/check_box.h"
#include "dui/combo.h"
#include "dui/edit.h"
#include "dui/label.h"
#include "dui/list.h"
#include "dui/menu_wnd.h"
#include "dui/option.h"
#include "dui/progress.h"
#include "dui/scroll_bar.h"
#include "dui/skin_parser.h"
#include "dui/slider.h"
#include "dui/text.h"
#include "dui/tree_view.h"

namespace dui {

DUI_REGISTER_CONTROL(Label, CLabelUI);
DUI_REGISTER_CONTROL(Text, CTextUI);
DUI_REGISTER_CONTROL(Button, CButtonUI);
DUI_REGISTER_CONTROL(Option, COptionUI);
DUI_REGISTER_CONTROL(CheckBox, CCheckBoxUI);
DUI_REGISTER_CONTROL(Progress, CProgressUI);
DUI_REGISTER_CONTROL(Slider, CSliderUI);
DUI_REGISTER_CONTROL(ScrollBar, CScrollBarUI);
DUI_REGISTER_CONTROL(Edit, CEditUI);
DUI_REGISTER_CONTROL(Combo, CComboUI);
DUI_REGISTER_CONTROL(List, CListUI);
DUI_REGISTER_CONTROL(ListHeader, CListHeaderUI);
DUI_REGISTER_CONTROL(ListHeaderItem, CListHeaderItemUI);
DUI_REGISTER_CONTROL(ListContainerElement, CListContainerElementUI);
DUI_REGISTER_CONTROL(ListLabelElement, CListLabelElementUI);
DUI_REGISTER_CONTROL(TreeView, CTreeViewUI);
DUI_REGISTER_CONTROL(TreeNode, CTreeNodeUI);
DUI_REGISTER_CONTROL(Menu, CMenuUI);
DUI_REGISTER_CONTROL(MenuElement, CMenuElementUI);

static const bool dui_scroll_bar_installed = [] {
  CScrollBarUI::Install();
  return true;
}();

}  // namespace dui
