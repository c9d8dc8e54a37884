// The login screen on a real X server against the demo school: typing into the real
// windows, both login modes, the voice code, the remembered account, the error tips,
// the busy animation and the hand-over to the main window (through its opener hook).
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdio>

#include "api/course_tree.h"
#include "api/user_token.h"
#include "support/demo_server.h"
#include "support/school_gui_env.h"
#include "support/utf16_log.h"
#include "dui/gif_anim.h"
#include "dui/label.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "storage/user_db.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/login_back_dlg.h"
#include "windows/login_dlg.h"
#include "windows/login_ids.h"
#include "windows/login_mid_dlg.h"
#include "windows/login_worker.h"
#include "windows/title_shadow_dlg.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;

// The root is made once and shared by the environment, the process log and ReadLog.
std::string TempRoot() {
  static const std::string root = schooltest::MakeTempRoot("login-test");
  return root;
}

// Set once the environment is up and cleared before its teardown. Tests use it for admin requests
// to the demo server.
DemoServer* gServer = nullptr;

class LoginEnvironment : public schooltest::SchoolGuiEnvironment {
 public:
  LoginEnvironment() : SchoolGuiEnvironment("login_test", TempRoot(), false) {}
  void SetUp() override {
    SchoolGuiEnvironment::SetUp();
    // If the base SetUp failed fatally, the rest is skipped and gServer stays null.
    if (::testing::Test::HasFatalFailure()) return;
    gServer = Server();
    EnsureFolderTree(TempRoot() + "log");
    // The process log goes into the temporary root. ReadLog reads today's file from the same
    // folder, so tests can search it for the password.
    StartProcessLog(TempRoot() + "log/", "browserlog", std::time(nullptr));
    dui::CPaintManagerUI::SetInstancePath(QALM_BINARY_DIR "/src/");
  }
  void TearDown() override {
    gServer = nullptr;
    SchoolGuiEnvironment::TearDown();
  }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new LoginEnvironment);

std::string ReadLog() { return testsupport::ReadTodaysLog(TempRoot() + "log/", "browserlog"); }

// v starts empty, so the result is empty unless ReadRegValue fills it.
std::string Reg(const std::string& name) {
  std::string v;
  ReadRegValue(name, v);
  return v;
}

class LoginScreen : public ::testing::Test {
 protected:
  // Each test starts with the demo server cleared, an empty course tree and no account. The opener
  // is replaced by a counter that returns true, so a hand-over shows up as opened_ growing instead
  // of a main window opening.
  void SetUp() override {
    gServer->Admin("/admin/clear");
    CourseTree::Get().Clear();
    gLoginAccount.clear();
    opened_ = 0;
    LoginBackDlg::SetMainWindowOpener([this] {
      ++opened_;
      return true;
    });
  }
  // Waits up to 20 s for a login worker, so a post from this test cannot land in the next one.
  void TearDown() override {
    gSpLoginBackDlg.reset();
    LoginBackDlg::SetMainWindowOpener(nullptr);
    // Let a worker of this test post before the next test begins.
    WaitFor([] { return !IsLoginWorkerRunning(); }, 20s);
    Settle(100ms);
    win::QuitPending();
  }

  // back_ and form_ are raw pointers into the object owned by gSpLoginBackDlg. They become invalid
  // once that object is reset.
  void Open() {
    ASSERT_TRUE(CreateLoginBackDlg());
    back_ = gSpLoginBackDlg.get();
    form_ = back_->GetLoginDlg();
    ASSERT_NE(form_, nullptr);
    ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(form_->GetHWND()); }));
    Settle(300ms);
  }

  template <class T = dui::CControlUI>
  T* Ctl(const std::string& name) {
    // dynamic_cast gives null when the control is not a T. Text dereferences the result, so its
    // name must exist.
    return dynamic_cast<T*>(form_->GetPaintManager().FindControl(name));
  }
  std::string Text(const std::string& name) { return Ctl(name)->GetText(); }

  // Adds the control's position to the window's screen top-left and takes the midpoint. For
  // example, a window at (100,50) and a control spanning 20..60 wide give x 140.
  win::POINT Center(dui::WindowImplBase* w, const std::string& name) {
    const win::RECT r = w->GetPaintManager().FindControl(name)->GetPos();
    win::RECT wr{};
    win::GetWindowRect(w->GetHWND(), &wr);
    return {wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
  }
  void ClickOn(const std::string& name) {
    const win::POINT p = Center(form_, name);
    guitest::Click(p.x, p.y);
    Settle(120ms);
  }
  // Clicking focuses the field before typing. The wait fails the test with the text the field
  // actually holds.
  void TypeInto(const std::string& name, const std::string& text) {
    ClickOn(name);
    guitest::TypeText(text);
    ASSERT_TRUE(WaitFor([&] { return Text(name) == text; })) << name << " holds " << Text(name);
  }
  // Tips that follow a server reply can arrive late, hence the 20 s wait.
  void ExpectTip(const std::string& text) {
    EXPECT_TRUE(WaitFor([&] { return Text("lbErrorTip") == text; }, 20s))
        << "tip is \"" << Text("lbErrorTip") << "\", want \"" << text << "\"";
  }
  bool Busy() { return Ctl("vLayLoginGif")->IsVisible(); }
  bool LoginEnabled() { return Ctl("login")->IsEnabled(); }
  // The screen over the background window, with the windows on top of it.
  void Shot(const std::string& name) {
    Settle(200ms);
    win::RECT r{};
    win::GetWindowRect(back_->GetHWND(), &r);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.right - r.left,
                                               r.bottom - r.top);
    if (pb) {
      guitest::SavePng(pb, name);
      g_object_unref(pb);
    }
  }
  // Whatever clock runs the countdown: its timer messages, sent one by one.
  void Tick(win::UINT_PTR timer, int times = 1) {
    win::KillTimer(form_->GetHWND(), timer);
    for (int i = 0; i < times; ++i) win::SendMessage(form_->GetHWND(), win::WM_TIMER, timer, 0);
  }

  int opened_ = 0;
  LoginBackDlg* back_ = nullptr;
  LoginDlg* form_ = nullptr;
};

TEST_F(LoginScreen, PasswordLoginHandsOverToTheMainWindow) {
  // With no remembered account and no automatic login, the form opens empty and idle.
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  Shot("login_account_mode");
  EXPECT_FALSE(LoginEnabled());
  EXPECT_FALSE(Busy());

  TypeInto("usrname", "zhangsan");
  // The login button stays disabled until both fields have text.
  EXPECT_FALSE(LoginEnabled());
  TypeInto("pass", "Xuexi2026");
  EXPECT_TRUE(LoginEnabled());
  ClickOn("optAutoLogin");
  // Selecting automatic login also selects saving the password.
  EXPECT_TRUE(Ctl<dui::COptionUI>("optSavePass")->IsSelected());
  ClickOn("login");

  ASSERT_TRUE(WaitFor([&] { return opened_ == 1; }, 20s)) << Text("lbErrorTip");
  EXPECT_FALSE(win::IsWindowVisible(back_->GetHWND()));
  EXPECT_FALSE(win::IsWindowVisible(form_->GetHWND()));
  EXPECT_FALSE(win::IsWindowVisible(back_->GetMidDlg()->GetHWND()));
  EXPECT_FALSE(win::IsWindowVisible(back_->GetTitleShadowDlg()->GetHWND()));
  EXPECT_EQ(gLoginAccount, "zhangsan");
  // A token and a non-empty course tree are loaded before the hand-over.
  EXPECT_FALSE(UserToken.empty());
  EXPECT_FALSE(CourseTree::Get().classes.empty() && CourseTree::Get().exams.empty());
  // Because both options were on, the registry keeps the account and the automatic-login flag, and
  // the user store keeps the password.
  EXPECT_EQ(Reg("autoLogin"), "1");
  EXPECT_EQ(Reg("user"), "zhangsan");
  EXPECT_EQ(UserDB::Get().GetPassword("zhangsan"), "Xuexi2026");

  // The way back (logout, expired login): every login window again, not busy.
  ReturnToLoginScreen();
  EXPECT_TRUE(WaitFor([&] { return win::IsWindowVisible(form_->GetHWND()); }));
  EXPECT_TRUE(win::IsWindowVisible(back_->GetHWND()));
  EXPECT_FALSE(Busy());
  EXPECT_EQ(Text("usrname"), "zhangsan");

  const std::string log = ReadLog();
  EXPECT_NE(log.find("登录成功，获取用户信息"), std::string::npos);
  EXPECT_EQ(log.find("Xuexi2026"), std::string::npos) << "the password reached the log";
  // Removing the saved password keeps it out of later tests.
  UserDB::Get().DeleteUser("zhangsan");
}

TEST_F(LoginScreen, ChildrenFollowTheBackgroundWindowAndTitleButtonsSwap) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  auto rectOf = [](win::HWND h) {
    win::RECT r{};
    win::GetWindowRect(h, &r);
    return r;
  };
  // The form is 360 wide, centred and then shifted right by 230: 50 + 840/2 + 230 = 700. Its top
  // is 40 + 280/2 = 180. The middle panel, 820 wide, starts at 240. The title shadow covers the
  // top 72 pixels over the full width.
  win::MoveWindow(back_->GetHWND(), 50, 40, 1200, 700);
  Settle(200ms);
  const win::RECT form = rectOf(form_->GetHWND());
  EXPECT_EQ(form.left, 50 + (1200 - 360) / 2 + 230);
  EXPECT_EQ(form.top, 40 + (700 - 420) / 2);
  EXPECT_EQ(form.right - form.left, 360);
  const win::RECT mid = rectOf(back_->GetMidDlg()->GetHWND());
  EXPECT_EQ(mid.left, 50 + (1200 - 820) / 2);
  EXPECT_EQ(mid.bottom - mid.top, 420);
  const win::RECT shadow = rectOf(back_->GetTitleShadowDlg()->GetHWND());
  EXPECT_EQ(shadow.left, 50);
  EXPECT_EQ(shadow.top, 40);
  EXPECT_EQ(shadow.right - shadow.left, 1200);
  EXPECT_EQ(shadow.bottom - shadow.top, 72);

  // Maximise and restore by the title-bar buttons, which swap places.
  auto* maxBtn = back_->GetPaintManager().FindControl("maxbtn");
  auto* restoreBtn = back_->GetPaintManager().FindControl("restorebtn");
  const win::RECT b = maxBtn->GetPos();
  // Title-button positions are relative to the background window, so its origin (50,40) is added.
  guitest::Click(50 + (b.left + b.right) / 2, 40 + (b.top + b.bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return win::IsZoomed(back_->GetHWND()); }));
  EXPECT_FALSE(maxBtn->IsVisible());
  EXPECT_TRUE(restoreBtn->IsVisible());
  Settle(200ms);
  const win::RECT zoomed = rectOf(back_->GetHWND());
  // After maximising, the form follows the same rule, measured on the zoomed rectangle.
  EXPECT_EQ(rectOf(form_->GetHWND()).left, zoomed.left + (zoomed.right - zoomed.left - 360) / 2 + 230);
  const win::RECT r = restoreBtn->GetPos();
  // The window moved when it was maximised, so the restore button is found from the zoomed origin.
  guitest::Click(zoomed.left + (r.left + r.right) / 2, zoomed.top + (r.top + r.bottom) / 2);
  ASSERT_TRUE(WaitFor([&] { return !win::IsZoomed(back_->GetHWND()); }));
  EXPECT_TRUE(maxBtn->IsVisible());
}

// On a screen narrower than the window (run on 1280 × 800 by windows_login_small_screen_test)
// the background window fits the work area: every title-bar button is on screen, and
// the close button, clicked, ends the window.
TEST_F(LoginScreen, OnASmallScreenTheWindowFitsAndItsCloseButtonWorks) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  const win::HWND hwnd = back_->GetHWND();
  win::RECT area{}, rc{};
  ASSERT_TRUE(win::GetWorkArea(hwnd, &area));
  // The test applies only when the work area is smaller than LoginBackDlg's full size in some
  // dimension.
  if (area.right - area.left >= LoginBackDlg::kWidth && area.bottom - area.top >= LoginBackDlg::kHeight) {
    GTEST_SKIP() << "the screen holds the whole window";
  }
  ASSERT_TRUE(win::GetWindowRect(hwnd, &rc));
  EXPECT_GE(rc.left, area.left);
  EXPECT_LE(rc.right, area.right);
  EXPECT_GE(rc.top, area.top);
  EXPECT_LE(rc.bottom, area.bottom);
  for (const char* name : {"minbtn", "maxbtn", "closebtn"}) {
    const win::RECT b = back_->GetPaintManager().FindControl(name)->GetPos();
    EXPECT_GE(rc.left + b.left, area.left) << name;
    EXPECT_LE(rc.left + b.right, area.right) << name;
  }
  // The centre panel and the form stay inside the window.
  win::RECT form{};
  win::GetWindowRect(form_->GetHWND(), &form);
  EXPECT_GE(form.left, rc.left);
  EXPECT_LE(form.right, rc.right);
  Shot("login_back_small_screen");

  const win::RECT close = back_->GetPaintManager().FindControl("closebtn")->GetPos();
  guitest::Click(rc.left + (close.left + close.right) / 2, rc.top + (close.top + close.bottom) / 2);
  EXPECT_TRUE(WaitFor([&] { return !win::IsWindow(hwnd); }));
  // Closing the window is expected to leave a quit request pending.
  EXPECT_TRUE(win::QuitPending()) << "closing the background window ends the run";
}

TEST_F(LoginScreen, BadInputAndFailingServerShowTheTipAndKeepTheFormUsable) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();

  // Empty fields are refused before any request (the button is only a shortcut).
  form_->DoLogin();
  ExpectTip("账号或密码不能为空");
  // A single tick of the error-tip timer clears the tip.
  Tick(TIMER_ERROR_TIP);
  EXPECT_EQ(Text("lbErrorTip"), "");

  TypeInto("usrname", "zhangsan");
  TypeInto("pass", "wrong-password");
  ClickOn("login");
  EXPECT_TRUE(WaitFor([&] { return !Text("lbErrorTip").empty(); }, 20s));
  EXPECT_FALSE(Busy());
  Shot("login_error_tip");
  EXPECT_EQ(opened_, 0);

  struct Fault {
    const char* query;
    const char* tip;  // what the form shows
  };
  // Each entry makes the demo server fail the next login request once, with a 500 reply or a
  // dropped connection. The form is expected to show no tip in either case and to stay usable.
  const Fault faults[] = {
      {"/admin/fault?prefix=/api/login&kind=500&count=1", ""},
      {"/admin/fault?prefix=/api/login&kind=drop&count=1", ""},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.query);
    // The previous tip is cleared first, so the check sees only this request's result.
    Tick(TIMER_ERROR_TIP);
    ASSERT_NE(gServer->Admin(f.query), "");
    ClickOn("login");
    EXPECT_TRUE(WaitFor([&] { return !form_->IsRequestPending(); }, 20s));
    EXPECT_EQ(Text("lbErrorTip"), f.tip);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(LoginEnabled());
  }
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(ReadLog().find("wrong-password"), std::string::npos) << "the password reached the log";
}

TEST_F(LoginScreen, SlowServerKeepsTheWindowAliveWithTheBusyAnimation) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  TypeInto("usrname", "lisi");
  TypeInto("pass", "Li&si=2026");
  // Delays the next login reply by 4 s, longer than the 3 s frame check.
  ASSERT_NE(gServer->Admin("/admin/fault?prefix=/api/login&kind=delay&count=1&value=4000"), "");
  auto* gif = Ctl<dui::CGifAnimUI>("gifLoginBusy");
  ASSERT_NE(gif, nullptr);
  EXPECT_FALSE(gif->IsPlaying());
  ClickOn("login");
  ASSERT_TRUE(Busy());
  // The UI thread runs on while the request waits: the frames advance.
  const int before = gif->AdvancedFrames();
  // At least three frames within 3 s shows the UI thread keeps running while the request waits.
  EXPECT_TRUE(WaitFor([&] { return gif->AdvancedFrames() >= before + 3; }, 3s));
  EXPECT_TRUE(gif->IsPlaying());
  Shot("login_busy");
  // A second press while the first request waits sends nothing more.
  ClickOn("login");
  // The second press is made during the delay. The extra settle gives any second hand-over time to
  // show.
  EXPECT_TRUE(WaitFor([&] { return opened_ == 1; }, 20s));
  Settle(300ms);
  EXPECT_EQ(opened_, 1);
  EXPECT_FALSE(gif->IsPlaying()) << "the animation runs on in a hidden window";
}

TEST_F(LoginScreen, SmsLoginWithCountdownAndVoiceCode) {
  WriteRegValue("user", "someone");
  WriteRegValue("autoLogin", "0");
  Open();
  // The remembered account fills the field, and the test empties it.
  EXPECT_EQ(Text("usrname"), "someone");  // the remembered account
  Ctl("usrname")->SetText("");
  ClickOn("smsLogin");
  EXPECT_FALSE(Ctl("optSavePass")->IsVisible());
  EXPECT_TRUE(Ctl("getSmsCode")->IsVisible());
  EXPECT_FALSE(Ctl("iconpass")->IsVisible());

  // Ten digits keep the code buttons off, the eleventh turns them on.
  TypeInto("usrname", "1380013800");
  EXPECT_FALSE(Ctl("getSmsCode")->IsEnabled());
  form_->DoLogin();
  // In SMS mode an empty code gives the same empty-field tip.
  ExpectTip("账号或密码不能为空");
  TypeInto("pass", "123456");
  ClickOn("login");
  // With a code but only ten digits, the length check gives this tip.
  ExpectTip("手机号位数不是11位");
  ClickOn("usrname");
  guitest::PressKey("End");
  guitest::TypeText("0");
  ASSERT_TRUE(WaitFor([&] { return Text("usrname") == "13800138000"; }));
  EXPECT_TRUE(Ctl("getSmsCode")->IsEnabled());

  ClickOn("getSmsCode");
  // The countdown starts at 60 s once the code is sent.
  ASSERT_TRUE(WaitFor([&] { return Text("getSmsCode") == "已发送(60s)"; }, 20s)) << Text("lbErrorTip");
  EXPECT_TRUE(Ctl("VoiceSmsLink")->IsVisible());
  EXPECT_TRUE(Ctl("VoiceSmsLink")->IsEnabled());
  Tick(TIMER_SMS_COUNTDOWN, 1);
  EXPECT_EQ(Text("getSmsCode"), "已发送(59s)");
  Shot("login_sms_countdown");
  // 1 + 58 ticks reach 1 s, and the sixtieth tick ends the countdown.
  Tick(TIMER_SMS_COUNTDOWN, 58);
  EXPECT_EQ(Text("getSmsCode"), "已发送(1s)");
  Tick(TIMER_SMS_COUNTDOWN, 1);
  EXPECT_EQ(Text("getSmsCode"), "重新获取");

  // The voice call, and its notice gone after three ticks.
  ClickOn("VoiceSmsLink");
  ASSERT_TRUE(WaitFor([&] { return Ctl("VoiceSmsSendSuc")->IsVisible(); }, 20s)) << Text("lbErrorTip");
  // The voice notice stays up for two ticks and goes on the third.
  Tick(TIMER_VOICE_TIP, 2);
  EXPECT_TRUE(Ctl("VoiceSmsSendSuc")->IsVisible());
  Tick(TIMER_VOICE_TIP, 1);
  EXPECT_FALSE(Ctl("VoiceSmsSendSuc")->IsVisible());

  // A wrong code is the server's message; the right one logs in.
  const std::string code = gServer->Admin("/admin/code?mobile=13800138000");
  ASSERT_EQ(code.size(), 6u);
  ClickOn("pass");
  guitest::PressKey("End");
  // The field is cleared by six backspaces from its end, one per digit.
  for (int i = 0; i < 6; ++i) guitest::PressKey("BackSpace");
  const std::string wrong = code == "000000" ? "111111" : "000000";
  guitest::TypeText(wrong);
  ASSERT_TRUE(WaitFor([&] { return Text("pass") == wrong; }));
  ClickOn("login");
  EXPECT_TRUE(WaitFor([&] { return !Text("lbErrorTip").empty() && !form_->IsRequestPending(); }, 20s));
  EXPECT_EQ(opened_, 0);
  ClickOn("pass");
  for (int i = 0; i < 6; ++i) guitest::PressKey("BackSpace");
  guitest::TypeText(code);
  ASSERT_TRUE(WaitFor([&] { return Text("pass") == code; }));
  ClickOn("login");
  ASSERT_TRUE(WaitFor([&] { return opened_ == 1; }, 20s)) << Text("lbErrorTip");
  EXPECT_EQ(gLoginAccount, "13800138000");
  // An SMS login sets no automatic login, keeps the remembered account and saves no password.
  EXPECT_EQ(Reg("autoLogin"), "0");
  EXPECT_EQ(Reg("user"), "someone") << "an SMS login wrote the remembered account";
  EXPECT_EQ(UserDB::Get().GetPassword("13800138000"), "");
}

TEST_F(LoginScreen, ModeSwitchKeepsThePasswordOnlyWhenItIsRemembered) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  // The account ends in a letter, so the SMS-mode login fails with the digits-only tip.
  TypeInto("usrname", "1380013800a");
  TypeInto("pass", "secret");
  ClickOn("smsLogin");
  // The password field is emptied on entering SMS mode, and "secret" returns on going back because
  // saving the password is on.
  EXPECT_EQ(Text("pass"), "");
  TypeInto("pass", "123456");
  ClickOn("login");
  ExpectTip("手机号只能为数字");
  ClickOn("accountLogin");
  EXPECT_EQ(Text("pass"), "secret");

  // Option coupling: auto login needs a remembered password.
  auto* save = Ctl<dui::COptionUI>("optSavePass");
  auto* autoLogin = Ctl<dui::COptionUI>("optAutoLogin");
  // Turning saving off also turns automatic login off. The password is then not restored after a
  // mode round trip.
  ClickOn("optSavePass");
  EXPECT_FALSE(save->IsSelected());
  EXPECT_FALSE(autoLogin->IsSelected());
  ClickOn("smsLogin");
  ClickOn("accountLogin");
  EXPECT_EQ(Text("pass"), "") << "a password not remembered came back";
  ClickOn("optAutoLogin");
  // Turning automatic login on selects saving too, but turning it off leaves saving selected.
  EXPECT_TRUE(autoLogin->IsSelected());
  EXPECT_TRUE(save->IsSelected());
  ClickOn("optAutoLogin");
  EXPECT_FALSE(autoLogin->IsSelected());
  EXPECT_TRUE(save->IsSelected());
}

TEST_F(LoginScreen, RememberedAccountWithoutPasswordFailsItsAutomaticLogin) {
  // The account is remembered with automatic login on but has no stored password. The automatic
  // attempt stops at the empty-field tip and hands nothing over.
  UserDB::Get().DeleteUser("lisi");
  WriteRegValue("user", "lisi");
  WriteRegValue("autoLogin", "1");
  Open();
  EXPECT_EQ(Text("usrname"), "lisi");
  EXPECT_EQ(Text("pass"), "");
  EXPECT_TRUE(LoginEnabled());
  ExpectTip("账号或密码不能为空");
  EXPECT_EQ(opened_, 0);
}

TEST_F(LoginScreen, RememberedPasswordLogsInAutomatically) {
  UserDB::Get().SaveUser("wangwu", "Wangwu123");
  WriteRegValue("user", "wangwu");
  WriteRegValue("autoLogin", "1");
  Open();
  EXPECT_EQ(Text("pass"), "Wangwu123");
  EXPECT_TRUE(Ctl<dui::COptionUI>("optAutoLogin")->IsSelected());
  // No click is made: the stored password and the flag start the login on opening.
  EXPECT_TRUE(WaitFor([&] { return opened_ == 1; }, 20s)) << Text("lbErrorTip");
  EXPECT_EQ(gLoginAccount, "wangwu");
  EXPECT_EQ(Reg("autoLogin"), "1") << "the next start would not log in by itself";
  UserDB::Get().DeleteUser("wangwu");
  WriteRegValue("autoLogin", "0");
}

TEST_F(LoginScreen, SecondSuccessfulLoginWhileTheWorkerRunsStartsNoSecondWorker) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  // Delays the next two course requests by 3 s each, so the worker is still loading when the
  // second login finishes.
  ASSERT_NE(gServer->Admin("/admin/fault?prefix=/api/user/myCourse&kind=delay&count=2&value=3000"), "");
  TypeInto("usrname", "wangwu");
  TypeInto("pass", "Wangwu123");
  ClickOn("login");
  ASSERT_TRUE(WaitFor([] { return IsLoginWorkerRunning(); }, 20s));
  ASSERT_TRUE(WaitFor([&] { return !form_->IsRequestPending(); }, 20s));
  ClickOn("login");  // a second successful login while the first worker loads
  ASSERT_TRUE(WaitFor([&] { return opened_ >= 1; }, 20s));
  // 4 s covers both delays, after which the hand-over count must still be 1.
  Settle(4s);
  EXPECT_EQ(opened_, 1) << "a second worker handed over again";
}

TEST_F(LoginScreen, ReplyToAClosedFormDoesNothing) {
  WriteRegValue("user", "");
  WriteRegValue("autoLogin", "0");
  Open();
  TypeInto("usrname", "zhangsan");
  TypeInto("pass", "Xuexi2026");
  ASSERT_NE(gServer->Admin("/admin/fault?prefix=/api/login&kind=delay&count=1&value=1500"), "");
  ClickOn("login");
  // The reset happens while the 1500 ms delay runs. 2500 ms later the late reply has caused no
  // hand-over and started no worker.
  gSpLoginBackDlg.reset();  // closes every login window while the reply is on its way
  Settle(2500ms);
  EXPECT_EQ(opened_, 0);
  EXPECT_FALSE(IsLoginWorkerRunning());
}

}  // namespace
