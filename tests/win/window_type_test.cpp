// The kind of each top-level window as another X client reads it: _NET_WM_WINDOW_TYPE
// of menus, tool tips, tips, tool windows, dialogs and normal windows.
#include <X11/Xatom.h>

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

struct Case {
  const char* className;
  uint32_t style;
  uint32_t exStyle;
  bool owned;
  const char* type;  // the first (most specific) atom of the property
};

TEST_F(GuiTest, EachKindOfWindowCarriesItsWindowTypeWhenFirstMapped) {
  const Case cases[] = {
      {"menuWndClass", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
      {"comboWndClass", WS_POPUP, WS_EX_TOOLWINDOW, true, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
      {"myInfoDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
      {"toolTipWndClass", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
      {"MessageBoxDlgClass", WS_OVERLAPPEDWINDOW, 0, true, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
      {"videoTitleDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"localMediaPlayerControlWndClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"titleShadowDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"leftTreeDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"loginMidDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"aboutDlgClass", WS_OVERLAPPEDWINDOW, 0, false, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {"DownloadPathSetDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_DIALOG"},
      // Any other tool window is a utility; the program's own windows stay normal.
      {"someToolClass", WS_POPUP, WS_EX_TOOLWINDOW, true, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {"mainDlgClass", WS_OVERLAPPEDWINDOW, 0, false, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {"loginDlgClass", WS_POPUP, 0, true, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {"myDownloadDlgClass", WS_OVERLAPPEDWINDOW, 0, true, "_NET_WM_WINDOW_TYPE_NORMAL"},
  };
  Recorder& ownerRec = Rec();
  HWND owner = Create(ownerRec, 40, 40, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "ownerClass");
  ASSERT_NE(owner, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    Recorder& r = Rec();
    HWND h = Create(r, 60, 60, 120, 80, c.style | WS_VISIBLE, c.className, "岚禾网校", c.owned ? owner : nullptr,
                    c.exStyle);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(WaitFor([&] { return XGeometryOf(h).mapped; }));
    const std::vector<std::string> types = WindowTypes(h);
    ASSERT_FALSE(types.empty()) << "no _NET_WM_WINDOW_TYPE";
    EXPECT_EQ(types.front(), c.type);
  }
}

}  // namespace
