// The title-bar avatar and its popup against the demo school: the popup's labels from
// the personal information, the avatar message to the main window, the hover rules and
// the buttons reaching the main window through MyInfoHost.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <strings.h>

#include "api/account_replies.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "gui_window.h"
#include "shell/folders.h"
#include "support/demo_server.h"
#include "support/school_gui_env.h"
#include "win/window.h"
#include "windows/move_my_info_button.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;

// The root is made once, on the first call, and kept in a static, so the environment and any later
// caller share one directory for the whole run.
std::string TempRoot() {
  static const std::string root = schooltest::MakeTempRoot("myinfo-test");
  return root;
}

class Environment : public schooltest::SchoolGuiEnvironment {
 public:
  Environment() : SchoolGuiEnvironment("my_info_test", TempRoot(), false) {}
  // If the base setup failed fatally, the login is skipped. Otherwise it logs in to the demo
  // school as zhangsan through the account API, expecting the exact reply "登录成功", and records the
  // account in gLoginAccount before any test runs.
  void SetUp() override {
    SchoolGuiEnvironment::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(ParseLoginUsrName("zhangsan", "Xuexi2026"), "登录成功");
    gLoginAccount = "zhangsan";
  }
};
// gtest takes ownership of the environment and runs its SetUp before the first test of the binary.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Environment);

// Counts each callback and keeps the last user passed to the panel, so the test can check which
// person the button passed on.
struct Host : MyInfoHost {
  int logouts = 0, panels = 0, downSets = 0;
  UserInfo shown;
  void Logout() override { ++logouts; }
  void ShowPersonInfoPanel(const UserInfo& user) override {
    ++panels;
    shown = user;
  }
  void ShowDownSetPanel() override { ++downSets; }
};

// Stands in for the main window: it makes the avatar button for its skin name.
class MainStandIn : public guitest::SkinWindow {
 public:
  MainStandIn(std::string skin, Host* host) : SkinWindow(std::move(skin)), host_(host) {}
  // Skin class names are matched without regard to case. The avatar button is built with this
  // window's handle and the counting host, and every other name goes to the base window.
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override {
    if (strcasecmp(className.c_str(), "MoveMyInfoButton") == 0)
      return std::make_unique<MoveMyInfoButton>(GetHWND(), host_);
    return SkinWindow::CreateControl(className);
  }

 private:
  Host* host_;
};

// A stretching empty Control fills the left of the 64-pixel white bar and pushes the 36x36 avatar
// button to its right end.
constexpr const char* kSkin = R"(<Window size="700,400"><VerticalLayout bkcolor="#FFF7F7F7">
    <HorizontalLayout height="64" bkcolor="#FFFFFFFF"><Control />
      <MoveMyInfoButton name="MoveMyInfoButton" width="36" height="36" padding="0,14,40,14" /></HorizontalLayout>
    <Control /></VerticalLayout></Window>)";

// Adds the middle of r to the window's screen rectangle. For example, with the window left at 100
// and r spanning 600 to 636, x is 100 + 618 = 718.
win::POINT Center(win::HWND hwnd, const win::RECT& r) {
  win::RECT w{};
  win::GetWindowRect(hwnd, &w);
  return {w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
}

TEST(MyInfo, PopupShowsThePersonAndFollowsTheHover) {
  Host host;
  MainStandIn main(kSkin, &host);
  ASSERT_TRUE(main.Open(100, 100, win::WS_OVERLAPPEDWINDOW));
  auto* button = main.As<MoveMyInfoButton>("MoveMyInfoButton");
  ASSERT_NE(button, nullptr);
  MyInfoDlg* popup = button->GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(win::IsWindowVisible(popup->GetHWND()));
  // Loading the personal information from the demo server is asynchronous, so this waits up to 20
  // s.
  ASSERT_TRUE(WaitFor([&] { return popup->IsLoaded(); }, 20s));

  // The labels: nickname, and the mobile under it with the nickname as its tool tip.
  auto& pm = popup->GetPaintManager();
  const UserInfo& user = popup->GetUserInfo();
  ASSERT_FALSE(user.mobile.empty());
  EXPECT_EQ(pm.FindControl("lbNickName")->GetText(), user.nickname);
  // The separate account label is only checked when the two values differ, because the equal case
  // clears it, as the next lines show.
  if (user.nickname != user.mobile) {
    EXPECT_EQ(pm.FindControl("lbAccount")->GetText(), user.mobile);
    EXPECT_EQ(pm.FindControl("lbAccount")->GetToolTip(), user.nickname);
  }
  // With the nickname equal to the mobile, only one label stays filled. A different nickname
  // brings back the mobile line and makes that nickname its tool tip.
  popup->SetNickName(user.mobile);
  EXPECT_EQ(pm.FindControl("lbNickName")->GetText(), user.mobile);
  EXPECT_EQ(pm.FindControl("lbAccount")->GetText(), "");
  popup->SetNickName("新昵称");
  EXPECT_EQ(pm.FindControl("lbAccount")->GetText(), user.mobile);
  EXPECT_EQ(pm.FindControl("lbAccount")->GetToolTip(), "新昵称");
  // The main window hears about the avatar (a cached picture or the default one).
  EXPECT_TRUE(WaitFor([&] {
    // The main window's recorded custom messages are scanned for either avatar message.
    for (const auto& c : main.custom)
      if (c.id == WM_MAINDLG_AVATAR || c.id == WM_MAINDLG_AVATAR_DEFAULT) return true;
    return false;
  }));

  // Hover: the popup opens below the button, stays while the pointer moves into it
  // and closes when the pointer leaves it.
  const win::POINT onButton = Center(main.GetHWND(), button->GetPos());
  guitest::MoveTo(onButton.x, onButton.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(popup->GetHWND()); }));
  EXPECT_TRUE(button->IsHovered());
  win::RECT pr{};
  win::GetWindowRect(popup->GetHWND(), &pr);
  win::RECT mr{};
  win::GetWindowRect(main.GetHWND(), &mr);
  // The popup is placed relative to the button in screen coordinates: 211 px further left, 22 px
  // lower, and 267x178 in size. For example, with the main window left at 100 and the button left
  // at 600, the popup's left edge is at 489.
  EXPECT_EQ(pr.left, button->GetPos().left + mr.left - 211);
  EXPECT_EQ(pr.top, button->GetPos().top + mr.top + 22);
  EXPECT_EQ(pr.right - pr.left, 267);
  EXPECT_EQ(pr.bottom - pr.top, 178);
  Settle(200ms);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), mr.left, mr.top, mr.right - mr.left,
                                               mr.bottom - mr.top);
  // A failed capture gives null, and then no file is written.
  if (shot) {
    guitest::SavePng(shot, "my_info_popup");
    g_object_unref(shot);
  }
  // This point lies 20 px above the popup's bottom, inside the popup. The popup stays open even
  // though the button has lost its hover.
  guitest::MoveTo((pr.left + pr.right) / 2, pr.bottom - 20);
  Settle(300ms);
  EXPECT_TRUE(win::IsWindowVisible(popup->GetHWND()));
  EXPECT_FALSE(button->IsHovered());
  // Near the main window's lower left, outside both the button and the popup, so the popup must
  // hide.
  guitest::MoveTo(mr.left + 30, mr.bottom - 30);
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindowVisible(popup->GetHWND()); }));

  // The buttons reach the main window.
  guitest::MoveTo(onButton.x, onButton.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(popup->GetHWND()); }));
  const win::POINT modify = Center(popup->GetHWND(), pm.FindControl("btnModifyPersonInfo")->GetPos());
  guitest::MoveTo(modify.x, modify.y);
  // The pause lets the pointer move arrive before the click.
  Settle(100ms);
  guitest::Click(modify.x, modify.y);
  // The panel request carries the popup's person, which is checked here through its mobile.
  ASSERT_TRUE(WaitFor([&] { return host.panels == 1; }));
  EXPECT_EQ(host.shown.mobile, user.mobile);
  guitest::MoveTo(onButton.x, onButton.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(popup->GetHWND()); }));
  const win::POINT exitBtn = Center(popup->GetHWND(), pm.FindControl("btnExit")->GetPos());
  guitest::MoveTo(exitBtn.x, exitBtn.y);
  Settle(100ms);
  guitest::Click(exitBtn.x, exitBtn.y);
  // The exit button ends in exactly one Logout on the host.
  EXPECT_TRUE(WaitFor([&] { return host.logouts == 1; }));
}

}  // namespace
