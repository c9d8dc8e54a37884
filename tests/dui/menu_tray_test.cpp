// The pop-up menu (placement, a real click posting the item's name) and the tray icon
// (created without a tray host, its entries reaching the window as click messages).
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include "dui/menu_wnd.h"
#include "dui/paint_manager.h"
#include "dui/tray_icon.h"
#include "gui_input.h"
#include "gui_window.h"
#include "win/window.h"

namespace {

using guitest::WaitFor;

// Skins name pictures of the program's skin folder.
[[maybe_unused]] const bool kSkinFolder = (dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin"), true);

constexpr const char* kOwnerSkin = R"(<Window size="300,200"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)";
// An inline menu skin with two entries, handed to CreateMenu in the place where the first test
// gives a file name.
constexpr const char* kMenu = R"(<Window>
  <Font id="0" name="WenQuanYi Micro Hei" size="13" default="true"/>
  <Menu>
    <MenuElement name="about" text="关于岚禾网校"/>
    <MenuElement name="exit" text="退出"/>
  </Menu>
</Window>)";

// The ids the menu and the tray post back to the owner. The tests compare them with custom[].id.
constexpr win::UINT kMenuMessage = 1027;
constexpr win::UINT kTrayMessage = 1025;

class MenuTray : public ::testing::Test {
 protected:
  // Each test gets a real owner window, opened at (200,200).
  void SetUp() override {
    owner_ = new guitest::SkinWindow(kOwnerSkin);
    ASSERT_TRUE(owner_->Open(200, 200));
  }
  // Any menu still open is closed before the owner goes. The event loop is given time after each
  // step, so the menu is closed before the owner window is destroyed and the owner wrapper is
  // deleted only after that.
  void TearDown() override {
    dui::CMenuWnd::CloseActiveMenu();
    guitest::Settle(std::chrono::milliseconds(50));
    win::DestroyWindow(owner_->GetHWND());
    guitest::Settle(std::chrono::milliseconds(50));
    delete owner_;
  }
  guitest::SkinWindow* owner_ = nullptr;
};

// Left and Top alignment put the menu's right and bottom edges at the point (700,600). Its height
// is two 32-pixel rows plus 8 pixels of inset. That is why the click at top + 4 + 32 + 16 lands in
// the middle of the second row.
TEST_F(MenuTray, MenuSizesItselfOpensLeftAndAboveThePointAndPostsTheChosenName) {
  win::POINT at{700, 600};
  // The program's own menu skin.
  dui::CMenuWnd* menu = dui::CMenuWnd::CreateMenu(owner_->GetHWND(), "menu.xml", at,
                                                  dui::eMenuAlignment_Left | dui::eMenuAlignment_Top, kMenuMessage);
  ASSERT_NE(menu, nullptr);
  guitest::Settle(std::chrono::milliseconds(150));
  win::RECT rc{};
  ASSERT_TRUE(win::GetWindowRect(menu->GetHWND(), &rc));
  EXPECT_EQ(rc.right, at.x);
  EXPECT_EQ(rc.bottom, at.y);
  EXPECT_EQ(rc.bottom - rc.top, 2 * 32 + 8);  // two rows and the inset
  EXPECT_EQ(rc.right - rc.left, 150);
  GdkPixbuf* shot = guitest::Grab(menu->GetHWND());
  guitest::SavePng(shot, "menu");
  if (shot) g_object_unref(shot);

  // The second row ("exit").
  guitest::Click(rc.left + 40, rc.top + 4 + 32 + 16);
  // WaitFor polls until the posted message reaches the owner. The posted text is the item's name,
  // "exit", not its label. The menu closes itself after the choice.
  ASSERT_TRUE(WaitFor([&] { return !owner_->custom.empty(); }));
  EXPECT_EQ(owner_->custom[0].id, kMenuMessage);
  EXPECT_EQ(owner_->custom[0].text, "exit");
  EXPECT_TRUE(WaitFor([&] { return dui::CMenuWnd::GetActiveMenu() == nullptr; }));
}

TEST_F(MenuTray, OpeningASecondMenuClosesTheFirst) {
  dui::CMenuWnd* first = dui::CMenuWnd::CreateMenu(owner_->GetHWND(), kMenu, win::POINT{300, 300});
  ASSERT_NE(first, nullptr);
  // The handle is read before the second call, so the check afterwards never touches the first
  // menu object.
  win::HWND firstHwnd = first->GetHWND();
  dui::CMenuWnd* second = dui::CMenuWnd::CreateMenu(owner_->GetHWND(), kMenu, win::POINT{400, 300});
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(win::IsWindow(firstHwnd));
  EXPECT_EQ(dui::CMenuWnd::GetActiveMenu(), second);
}

// The icon is created and reports itself visible even with no tray host to show it. Activating the
// two entries in menu order posts kTrayMessage with WM_LBUTTONUP, then WM_RBUTTONUP, in lParam.
// Hiding clears the visible flag, and deleting clears the created flag.
TEST_F(MenuTray, TrayIconRunsWithoutAHostAndItsEntriesPostTheCallback) {
  dui::CTrayIcon tray;
  ASSERT_TRUE(tray.CreateTrayIcon(owner_->GetHWND(), 107, "岚禾网校", kTrayMessage));
  EXPECT_TRUE(tray.IsVisible());
  // Activate the indicator's own menu entries as a tray host would.
  GList* items = gtk_container_get_children(GTK_CONTAINER(tray.GetMenuWidget()));
  ASSERT_EQ(g_list_length(items), 2u);
  for (GList* it = items; it; it = it->next) gtk_menu_item_activate(GTK_MENU_ITEM(it->data));
  // Only the list returned by gtk_container_get_children is freed; the menu items stay owned by
  // the menu.
  g_list_free(items);
  ASSERT_TRUE(WaitFor([&] { return owner_->custom.size() == 2; }));
  EXPECT_EQ(owner_->custom[0].id, kTrayMessage);
  EXPECT_EQ(owner_->custom[0].lParam, static_cast<win::LPARAM>(win::WM_LBUTTONUP));
  EXPECT_EQ(owner_->custom[1].lParam, static_cast<win::LPARAM>(win::WM_RBUTTONUP));
  tray.SetHideIcon();
  EXPECT_FALSE(tray.IsVisible());
  tray.DeleteTrayIcon();
  EXPECT_FALSE(tray.IsCreated());
}

}  // namespace
