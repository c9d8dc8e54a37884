// The kind of each top-level window as another X client reads it: _NET_WM_WINDOW_TYPE
// of windows created with each type through the window layer and through skin windows
// that declare their type, and of the toolkit's menu, drop-down and tool tip.
#include <X11/Xatom.h>

#include <memory>
#include <optional>

#include "dui/combo.h"
#include "dui/menu_wnd.h"
#include "dui/tooltip_window.h"
#include "dui/window_impl_base.h"
#include "gui_fixture.h"

namespace {

using namespace wintest;
using namespace win;

// The window type atoms of a window, by name; empty when the property is missing.
std::vector<std::string> WindowTypes(HWND hwnd) {
  std::vector<std::string> names;
  GtkWidget* native = GetNativeWindow(hwnd);
  if (!native || !gtk_widget_get_window(native)) return names;
  Display* dpy = XDisplay();
  XSync(dpy, False);
  const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(native));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), 0, 16, False, XA_ATOM, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(dpy, atoms[i]);
      if (name) names.emplace_back(name);
      if (name) XFree(name);
    }
  }
  if (data) XFree(data);
  return names;
}

// The first (most specific) atom once the window has mapped; "" when it never maps.
std::string MappedWindowType(HWND h) {
  if (!h || !WaitFor([&] { return XGeometryOf(h).mapped; })) return "";
  const std::vector<std::string> types = WindowTypes(h);
  return types.empty() ? "(none)" : types.front();
}

struct Case {
  std::optional<WindowType> type;  // unset: the window layer picks it from the styles
  uint32_t style;
  uint32_t exStyle;
  bool owned;
  const char* atom;
};

const Case kCases[] = {
    {WindowType::PopupMenu, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    {WindowType::DropdownMenu, WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
    {WindowType::Tooltip, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    {WindowType::Notification, WS_OVERLAPPEDWINDOW, 0, true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
    {WindowType::Utility, WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {WindowType::Dialog, WS_OVERLAPPEDWINDOW, 0, false, "_NET_WM_WINDOW_TYPE_DIALOG"},
    // A type given wins over the styles: a tool window may still be a normal window.
    {WindowType::Normal, WS_POPUP, WS_EX_TOOLWINDOW, true, "_NET_WM_WINDOW_TYPE_NORMAL"},
    // None given: a tool window is a utility, any other window normal.
    {std::nullopt, WS_POPUP, WS_EX_TOOLWINDOW, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {std::nullopt, WS_OVERLAPPEDWINDOW, 0, false, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {std::nullopt, WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_NORMAL"},
};

// A native window with a recorder, as the window layer's own tests make them.
class WindowLayerTypes : public GuiTest {
 protected:
  HWND CreateTyped(const Case& c, HWND owner) {
    CreateParams p;
    p.parent = c.owned ? owner : nullptr;
    p.className = "typedWndClass";
    p.title = "岚禾网校";
    p.style = c.style | WS_VISIBLE;
    p.exStyle = c.exStyle;
    p.type = c.type;
    p.x = 60;
    p.y = 60;
    p.width = 120;
    p.height = 80;
    HWND h = CreateNativeWindow(&Rec(), p);
    if (h) windows_.push_back(h);
    return h;
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    GuiTest::TearDown();
  }
  std::vector<HWND> windows_;
};

TEST_F(WindowLayerTypes, EachTypeGivenAtCreationIsThePropertyWhenFirstMapped) {
  HWND owner = Create(Rec(), 40, 40, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "ownerClass");
  ASSERT_NE(owner, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.atom + std::string(c.type ? "" : " (from the styles)"));
    EXPECT_EQ(MappedWindowType(CreateTyped(c, owner)), c.atom);
  }
}

// A skin window that says what it is, or leaves it to the styles it is created with.
class TypedDlg : public dui::WindowImplBase {
 public:
  explicit TypedDlg(std::optional<WindowType> type) : type_(type) {}
  dui::CPaintManagerUI& Pm() { return m_pm; }

 protected:
  std::string GetWindowClassName() const override { return "typedDlgClass"; }
  WindowType GetWindowType() const override { return type_ ? *type_ : WindowImplBase::GetWindowType(); }
  std::string GetSkinFile() override {
    return R"(<Window size="240,120">
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Combo name="cb" height="28" width="160">
      <ListLabelElement text="每次询问" height="28"/>
      <ListLabelElement text="不再询问" height="28"/>
    </Combo>
  </VerticalLayout>
</Window>)";
  }

 private:
  std::optional<WindowType> type_;
};

TEST_F(GuiTest, SkinWindowsCarryTheTypeTheyDeclareOrTheirStylesGive) {
  auto owner = std::make_unique<TypedDlg>(std::nullopt);
  ASSERT_NE(owner->Create(nullptr, "岚禾网校", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 40, 40), nullptr);
  EXPECT_EQ(MappedWindowType(owner->GetHWND()), "_NET_WM_WINDOW_TYPE_NORMAL");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.atom + std::string(c.type ? "" : " (from the styles)"));
    TypedDlg dlg(c.type);
    ASSERT_NE(dlg.Create(c.owned ? owner->GetHWND() : nullptr, "岚禾网校", c.style | WS_VISIBLE, c.exStyle, 80, 80),
              nullptr);
    EXPECT_EQ(MappedWindowType(dlg.GetHWND()), c.atom);
    DestroyWindow(dlg.GetHWND());
  }

  // The toolkit's own pop-ups: a menu, a combo's drop-down list and a tool tip.
  constexpr const char* kMenu = R"(<Window>
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
  <Menu><MenuElement name="about" text="关于岚禾网校"/></Menu>
</Window>)";
  dui::CMenuWnd* menu = dui::CMenuWnd::CreateMenu(owner->GetHWND(), kMenu, POINT{200, 200});
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(MappedWindowType(menu->GetHWND()), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
  dui::CMenuWnd::CloseActiveMenu();
  ASSERT_TRUE(WaitFor([] { return dui::CMenuWnd::GetActiveMenu() == nullptr; }));

  auto* combo = owner->Pm().FindControlAs<dui::CComboUI>("cb");
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->OpenDropDown());
  EXPECT_EQ(MappedWindowType(FindWindow("comboWndClass", "")), "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
  combo->CloseDropDown();

  {
    dui::ToolTipWindow tip(owner->Pm());
    tip.Show(owner->GetHWND(), "提示", POINT{120, 120});
    EXPECT_EQ(MappedWindowType(FindWindow("toolTipWndClass", "")), "_NET_WM_WINDOW_TYPE_TOOLTIP");
  }
  DestroyWindow(owner->GetHWND());
  PumpFor(30);
}

}  // namespace
