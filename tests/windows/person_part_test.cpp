// The personal-information part of the main window against the demo school on a real
// X server: the panel from the popup, the avatar chosen, shown at once and uploaded,
// the nickname saved (labels, title-bar avatar), bad pictures and refused saves, and
// logout followed by another account. Screenshots go to the build's "screenshots".
#include <gtest/gtest.h>

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "browser/client_app_browser.h"
#include "dui/edit.h"
#include "dui/paint_manager.h"
#include "gui_input.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "storage/thread_pool.h"
#include "support/demo_server.h"
#include "support/main_window_session.h"
#include "support/school_gui_env.h"
#include "support/utf16_log.h"
#include "web/browser.h"
#include "win/message.h"
#include "win/window.h"
#include "windows/main_dlg.h"
#include "windows/main_dlg_downloads.h"
#include "windows/move_my_info_button.h"
#include "windows/person_part.h"

namespace {

using guitest::Settle;
using guitest::WaitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using namespace schooltest;

// The picture folder and file paths are built by appending "pick/..." straight onto this root.
std::string TempRoot() {
  static const std::string root = schooltest::MakeTempRoot("person");
  return root;
}

DemoServer* gServer = nullptr;
std::string gPick;  // what the picture picker answers
// The folder the picker was opened with, recorded by the picker hook.
std::string gPickFolder;
// Counts calls to the return-to-login handler. PersonTest::SetUp resets it to zero.
int gReturnsToLogin = 0;

class PersonEnvironment : public schooltest::MainWindowEnvironment {
 public:
  PersonEnvironment() : MainWindowEnvironment("person_part_test", TempRoot(), "personlog") {}
  // The picture folder is created before the base setup. The hooks are only installed when that
  // setup succeeded. The picker hook never shows a dialog: it records the folder and answers with
  // whatever gPick holds.
  void SetUp() override {
    fs::create_directories(TempRoot() + "pick");
    MainWindowEnvironment::SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    gServer = Server();
    ThreadPool::CreateMyThreadPool();  // the avatar downloads
    SetReturnToLoginHandler([] { ++gReturnsToLogin; });
    AddMainDlgDownloadsPart();
    AddPersonPart([](win::HWND, const std::string& folder) {
      gPickFolder = folder;
      return gPick;
    });
  }
  // Drops the main window, resets its hooks and stops the pool before the base environment shuts
  // down.
  void TearDown() override {
    gSpMainDlg.reset();
    ResetMainDlgHooks();
    ThreadPool::StopAll();
    gServer = nullptr;
    MainWindowEnvironment::TearDown();
  }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new PersonEnvironment);

// A small picture file of one colour.
std::string WritePicture(const std::string& name, unsigned rgba) {
  // A 64x64 RGBA picture filled with rgba, read as 0xRRGGBBAA, so 0x2E86DEFF is an opaque blue. A
  // failed save is only a non-fatal expectation, and the path is returned either way.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
  gdk_pixbuf_fill(pixbuf, rgba);
  const std::string path = TempRoot() + "pick/" + name;
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
  return path;
}

std::string ReadFile(const std::string& path) { return testsupport::ReadFileBytes(path); }

class PersonTest : public ::testing::Test {
 protected:
  // Clears the demo school's state through its admin endpoint and resets the shared answers, so
  // the picker returns an empty path until a test sets one.
  void SetUp() override {
    ASSERT_TRUE(gServer);
    gServer->Admin("/admin/clear");
    gReturnsToLogin = 0;
    gPick.clear();
  }
  // Every test ends with the main window closed, so the next test opens a fresh one.
  void TearDown() override { CloseForReal(); }

  static void Login(const std::string& user, const std::string& password) { LoginThroughApi(user, password); }

  // Opens the main window and waits for the popup's personal information.
  MainDlg* Open() {
    // Returns null when the window, the person part or its title avatar is missing. Otherwise it
    // waits for the popup's data and for a non-empty head image before returning.
    MainDlg* dlg = OpenMainWindow();
    if (!dlg) return nullptr;
    PersonPart* part = Part(dlg);
    EXPECT_NE(part, nullptr);
    if (!part || !part->TitleAvatar()) return nullptr;
    EXPECT_TRUE(WaitFor([&] { return part->TitleAvatar()->GetPopup()->IsLoaded(); }, 20s));
    EXPECT_TRUE(WaitFor([&] { return !part->TitleAvatar()->GetHeadImage().empty(); }));
    Settle(200ms);
    return dlg;
  }

  static void CloseForReal() { CloseMainWindowForReal(); }

  static PersonPart* Part(MainDlg* dlg) {
    // The first part that is a PersonPart wins, or null if there is none. The helpers below
    // dereference the result without checking it.
    for (const auto& part : dlg->Parts())
      if (auto* person = dynamic_cast<PersonPart*>(part.get())) return person;
    return nullptr;
  }
  static dui::CControlUI* Find(MainDlg* dlg, const std::string& name) { return dlg->GetPaintManager().FindControl(name); }
  static MyInfoDlg* Popup(MainDlg* dlg) { return Part(dlg)->TitleAvatar()->GetPopup(); }
  static std::string PopupText(MainDlg* dlg, const std::string& name) {
    return Popup(dlg)->GetPaintManager().FindControl(name)->GetText();
  }

  // Moves the pointer first, then pauses 50 ms before clicking.
  static void ClickControl(MainDlg* dlg, dui::CControlUI* control) {
    const win::POINT pt = ScreenCenter(dlg->GetHWND(), control);
    guitest::MoveTo(pt.x, pt.y);
    Settle(50ms);
    guitest::Click(pt.x, pt.y);
  }

  // Hovers the title-bar avatar and clicks a button of the popup.
  static void ClickInPopup(MainDlg* dlg, const std::string& name) {
    MoveMyInfoButton* button = Part(dlg)->TitleAvatar();
    const win::POINT onButton = ScreenCenter(dlg->GetHWND(), button);
    // Leaving to a point 30 px left and 200 px below, then coming back, makes the move onto the
    // button a new entry even when the pointer already rests there.
    guitest::MoveTo(onButton.x - 30, onButton.y + 200);
    Settle(50ms);
    guitest::MoveTo(onButton.x, onButton.y);
    MyInfoDlg* popup = button->GetPopup();
    // A failed assertion here only leaves this helper, and the calling test goes on.
    ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(popup->GetHWND()); }));
    dui::CControlUI* target = popup->GetPaintManager().FindControl(name);
    ASSERT_NE(target, nullptr);
    const win::POINT pt = ScreenCenter(popup->GetHWND(), target);
    guitest::MoveTo(pt.x, pt.y);
    Settle(100ms);
    guitest::Click(pt.x, pt.y);
  }

  static void OpenPanel(MainDlg* dlg) {
    ClickInPopup(dlg, "btnModifyPersonInfo");
    ASSERT_TRUE(WaitFor([&] { return Find(dlg, "vlPersonInfo")->IsVisible(); }));
    Settle(100ms);
  }

  static std::string Tip(MainDlg* dlg) { return Find(dlg, "lbPersonInfoTip")->GetText(); }

  // The edit's text is set directly, not typed. The helper waits up to 10 s for the save to finish
  // but does not judge the outcome, so callers read the tip or the labels.
  static void SaveNickName(MainDlg* dlg, const std::string& nickname) {
    Find(dlg, "edNickName")->SetText(nickname);
    ClickControl(dlg, Find(dlg, "btnSavePersonInfo"));
    ASSERT_TRUE(WaitFor([&] { return !Part(dlg)->SavePending(); }, 10s));
  }

  static void Screenshot(MainDlg* dlg, const std::string& name) {
    win::RECT r{};
    win::GetWindowRect(dlg->GetHWND(), &r);
    // The capture reaches 40 px below the window's rectangle.
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.right - r.left,
                                                 r.bottom - r.top + 40);
    ASSERT_NE(shot, nullptr);
    guitest::SavePng(shot, name);
    g_object_unref(shot);
  }

  // The newest stored avatar of the school.
  static std::string SchoolAvatarBytes() {
    // The newest file is chosen by last write time. If the folder is missing, ec is set, the loop
    // yields nothing and an empty string is returned.
    fs::path newest;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(gServer->DataDir()) / "avatars", ec))
      if (newest.empty() || e.last_write_time() > fs::last_write_time(newest)) newest = e.path();
    return newest.empty() ? std::string() : ReadFile(newest.string());
  }
};

TEST_F(PersonTest, PanelTakesAPictureAtOnceAndTheTitleBarOnSave) {
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  PersonPart* part = Part(dlg);
  const UserInfo user = Popup(dlg)->GetUserInfo();
  ASSERT_EQ(user.mobile, "13800138000");
  // The school's avatar arrives in the account's avatar folder, alone there, and
  // goes to the title bar.
  const std::string avatarDir = GetAvatarDir("zhangsan");
  // rfind with position 0 is a prefix test: the head image must lie inside the account's avatar
  // folder.
  EXPECT_TRUE(WaitFor([&] { return part->TitleAvatar()->GetHeadImage().rfind(avatarDir, 0) == 0; }, 10s))
      << part->TitleAvatar()->GetHeadImage();
  std::error_code ec;
  // Exactly one file may exist in the avatar folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(avatarDir, ec), fs::directory_iterator()), 1);
  EXPECT_EQ(part->AvatarPath(), part->TitleAvatar()->GetHeadImage());

  // The popup over the main window.
  const win::POINT onButton = ScreenCenter(dlg->GetHWND(), part->TitleAvatar());
  guitest::MoveTo(onButton.x, onButton.y);
  ASSERT_TRUE(WaitFor([&] { return win::IsWindowVisible(Popup(dlg)->GetHWND()); }));
  Settle(300ms);
  Screenshot(dlg, "person_popup_over_main");

  OpenPanel(dlg);
  EXPECT_FALSE(Find(dlg, "vlMain")->IsVisible());
  EXPECT_EQ(Find(dlg, "edNickName")->GetText(), user.nickname);
  EXPECT_EQ(Find(dlg, "edAccount")->GetText(), user.mobile);
  EXPECT_TRUE(Find(dlg, "btnPersonInfo")->IsVisible());  // zhangsan has courses
  const std::string titleBefore = part->TitleAvatar()->GetHeadImage();

  // A chosen picture shows in the panel at once, starting from the account's avatar folder.
  gPick = WritePicture("face.png", 0x2E86DEFF);
  ClickControl(dlg, part->PanelAvatar());
  // The panel shows the chosen path at once, while the title bar keeps its old image until the
  // save.
  ASSERT_TRUE(WaitFor([&] { return part->PanelAvatar()->GetHeadImage() == gPick; }));
  EXPECT_EQ(gPickFolder, GetAvatarDir("zhangsan"));
  EXPECT_EQ(part->TitleAvatar()->GetHeadImage(), titleBefore);
  // The upload runs on its own; the success tip is read once it ends.
  ASSERT_TRUE(WaitFor([&] { return !part->UploadPending(); }, 10s));
  EXPECT_EQ(Tip(dlg), "头像已更新");
  // The school holds the picture now.
  EXPECT_EQ(SchoolAvatarBytes(), ReadFile(gPick));
  UserInfo stored;
  // Reads the person again from the school, whose avatar value must have changed with the upload.
  ParseGetPersonInfo(stored);
  EXPECT_NE(stored.avatar, user.avatar);
  Settle(200ms);
  Screenshot(dlg, "person_panel");

  // Saving: the school's nickname, both popup labels, the title-bar avatar, the course page.
  const std::string nickname = "小张&a=b😀";
  SaveNickName(dlg, nickname);
  EXPECT_TRUE(WaitFor([&] { return !Find(dlg, "vlPersonInfo")->IsVisible(); }));
  EXPECT_TRUE(Find(dlg, "vlMain")->IsVisible());
  // The save also moves the chosen picture to the title bar.
  EXPECT_EQ(part->TitleAvatar()->GetHeadImage(), gPick);
  EXPECT_EQ(PopupText(dlg, "lbNickName"), nickname);
  EXPECT_EQ(PopupText(dlg, "lbAccount"), user.mobile);
  EXPECT_EQ(Popup(dlg)->GetPaintManager().FindControl("lbAccount")->GetToolTip(), nickname);
  stored = UserInfo{};
  ParseGetPersonInfo(stored);
  EXPECT_EQ(stored.nickname, nickname);
  EXPECT_EQ(stored.realname, user.realname);  // the other fields are kept
  EXPECT_EQ(stored.mobile, user.mobile);

  // The nickname equal to the mobile: one label. The panel shows the edited nickname.
  OpenPanel(dlg);
  EXPECT_EQ(Find(dlg, "edNickName")->GetText(), nickname);
  // A nickname equal to the mobile leaves the account label empty.
  SaveNickName(dlg, user.mobile);
  EXPECT_EQ(PopupText(dlg, "lbNickName"), user.mobile);
  EXPECT_EQ(PopupText(dlg, "lbAccount"), "");

  // A new start of the main window: the saved nickname and the uploaded picture, now
  // fetched from the school into the avatar folder.
  const std::string picked = gPick;
  CloseForReal();
  Login("zhangsan", "Xuexi2026");
  dlg = Open();
  ASSERT_TRUE(dlg);
  part = Part(dlg);
  EXPECT_EQ(PopupText(dlg, "lbNickName"), user.mobile);
  EXPECT_TRUE(WaitFor([&] { return part->TitleAvatar()->GetHeadImage().rfind(avatarDir, 0) == 0; }, 10s));
  // After a restart, the title avatar is a file in the avatar folder with the same bytes as the
  // picked one, so it came back from the school.
  EXPECT_EQ(ReadFile(part->TitleAvatar()->GetHeadImage()), ReadFile(picked));
}

TEST_F(PersonTest, BadPicturesAndRefusedSavesKeepWhatWasThere) {
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  PersonPart* part = Part(dlg);
  OpenPanel(dlg);
  UserInfo before;
  ParseGetPersonInfo(before);
  const std::string panelBefore = part->PanelAvatar()->GetHeadImage();
  const std::string titleBefore = part->TitleAvatar()->GetHeadImage();
  const std::string schoolBefore = SchoolAvatarBytes();

  // Text content under a .png name.
  const std::string text = TempRoot() + "pick/notes.png";
  std::ofstream(text) << "not a picture";
  const std::string huge = WritePicture("huge.png", 0xFF0000FF);
  // Extends the file to 50 × 1024 × 1024 = 52,428,800 bytes.
  ASSERT_EQ(truncate(huge.c_str(), 50LL * 1024 * 1024), 0);
  const std::string good = WritePicture("good.png", 0x00FF00FF);
  // "what" names the case in SCOPED_TRACE, and "pick" is what the picker answers. The "gone.png"
  // case names a file that was never written.
  struct Case {
    const char* what;
    std::string pick;
    const char* fault;  // armed on the upload, or null
    const char* tip;    // part of the message
    bool reachesSchool;  // the connection is dropped after the school stored the picture
  } cases[] = {
      {"not an image", text, nullptr, "不是图片", false},
      {"50 MB", huge, nullptr, "2MB", false},
      {"deleted after choosing", TempRoot() + "pick/gone.png", nullptr, "不存在", false},
      {"refused by the school", good, "500", "头像上传失败", false},
      {"cut off", good, "drop", "头像上传失败", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault hits only the next changeAvatar request (count=1): "500" answers with an error,
    // and "drop" cuts the connection.
    if (c.fault)
      gServer->Admin(std::string("/admin/fault?prefix=/api/user/changeAvatar&kind=") + c.fault + "&count=1&value=0");
    gPick = c.pick;
    // Clearing the tip keeps the wait below from seeing the previous case's message.
    Find(dlg, "lbPersonInfoTip")->SetText("");
    ClickControl(dlg, part->PanelAvatar());
    // Waits up to 15 s for the upload to end and for a final tip, meaning a non-empty one other
    // than the in-progress "头像上传中…".
    ASSERT_TRUE(WaitFor([&] { return !part->UploadPending() && !Tip(dlg).empty() && Tip(dlg) != "头像上传中…"; },
                        15s));
    EXPECT_NE(Tip(dlg).find(c.tip), std::string::npos) << Tip(dlg);
    // In every case, neither the panel nor the title bar takes the bad pick.
    EXPECT_EQ(part->PanelAvatar()->GetHeadImage(), panelBefore);
    EXPECT_EQ(part->TitleAvatar()->GetHeadImage(), titleBefore);
    // After a dropped connection the school may already hold the picture, so its bytes are only
    // compared in the other cases.
    if (!c.reachesSchool) {
      EXPECT_EQ(SchoolAvatarBytes(), schoolBefore);
    }
  }

  // Nicknames the school refuses: a message, the panel stays, the labels keep theirs.
  const std::string labelBefore = PopupText(dlg, "lbNickName");
  // 200 characters draw a message containing "过长".
  SaveNickName(dlg, std::string(200, 'x'));
  EXPECT_NE(Tip(dlg).find("过长"), std::string::npos) << Tip(dlg);
  // An empty nickname gets exactly "昵称不能为空".
  SaveNickName(dlg, "");
  EXPECT_EQ(Tip(dlg), "昵称不能为空");
  // The next updateInfo request alone fails with a server error.
  gServer->Admin("/admin/fault?prefix=/api/user/updateInfo&kind=500&count=1&value=0");
  SaveNickName(dlg, "新昵称");
  EXPECT_NE(Tip(dlg).find("保存失败"), std::string::npos) << Tip(dlg);
  // After the refused save the panel stays open and the popup label keeps its text. The school's
  // nickname is checked against the one read before.
  EXPECT_TRUE(Find(dlg, "vlPersonInfo")->IsVisible());
  EXPECT_EQ(PopupText(dlg, "lbNickName"), labelBefore);
  UserInfo stored;
  ParseGetPersonInfo(stored);
  EXPECT_EQ(stored.nickname, before.nickname);
}

TEST_F(PersonTest, FailedPersonRequestLeavesEmptyLabelsAndRefusesTheSave) {
  Login("zhangsan", "Xuexi2026");
  UserInfo before;
  ParseGetPersonInfo(before);
  // The fault is armed before the window opens, so the personal information request made while it
  // opens fails once.
  gServer->Admin("/admin/fault?prefix=/api/user/myInfo&kind=500&count=1&value=0");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  EXPECT_EQ(PopupText(dlg, "lbNickName"), "");
  EXPECT_EQ(PopupText(dlg, "lbAccount"), "");
  OpenPanel(dlg);
  EXPECT_NE(Tip(dlg).find("个人信息未能读取"), std::string::npos);
  // With no personal information read, the save is refused: the panel stays open and the school
  // keeps its nickname.
  SaveNickName(dlg, "新昵称");
  EXPECT_TRUE(Find(dlg, "vlPersonInfo")->IsVisible());
  UserInfo stored;
  ParseGetPersonInfo(stored);
  EXPECT_EQ(stored.nickname, before.nickname);
}

TEST_F(PersonTest, LogoutThenAnotherAccountShowsOnlyThatAccount) {
  Login("zhangsan", "Xuexi2026");
  MainDlg* dlg = Open();
  ASSERT_TRUE(dlg);
  PersonPart* part = Part(dlg);
  OpenPanel(dlg);
  gPick = WritePicture("zhang.png", 0xAA3300FF);
  ClickControl(dlg, part->PanelAvatar());
  // Uploads a picture and saves a nickname, so zhangsan leaves traces that the next account must
  // not show.
  ASSERT_TRUE(WaitFor([&] { return !part->UploadPending(); }, 10s));
  SaveNickName(dlg, "张三改");
  ASSERT_EQ(part->TitleAvatar()->GetHeadImage(), gPick);
  const std::string zhangPicture = gPick;

  // The download settings panel is one click away from the popup.
  ClickInPopup(dlg, "btnDownSet");
  EXPECT_TRUE(WaitFor([&] { return Find(dlg, "vlDownSetInfo")->IsVisible(); }));
  Settle(200ms);
  Screenshot(dlg, "person_down_set_from_popup");

  // Logout: the main window closes without ending the program and the login screen returns.
  win::HWND first = dlg->GetHWND();
  ClickInPopup(dlg, "btnExit");
  // Pumps messages for up to 5 s until the first window's handle is gone.
  ASSERT_TRUE(PumpUntil([&] { return !win::IsWindow(first); }, 5000ms));
  EXPECT_EQ(gReturnsToLogin, 1);
  // Logout must not leave a quit request pending or keep the main dialog.
  EXPECT_FALSE(win::QuitPending());
  EXPECT_FALSE(gSpMainDlg);

  Login("wangwu", "Wangwu123");
  dlg = Open();
  ASSERT_TRUE(dlg);
  part = Part(dlg);
  // Only wangwu's data may show. That means the mobile, the nickname, a head image that is neither
  // zhangsan's picture nor inside zhangsan's avatar folder, no courses and no current class.
  EXPECT_EQ(Popup(dlg)->GetUserInfo().mobile, "13700001111");
  EXPECT_EQ(PopupText(dlg, "lbNickName"), "王五");
  EXPECT_NE(part->TitleAvatar()->GetHeadImage(), zhangPicture);
  EXPECT_EQ(part->TitleAvatar()->GetHeadImage().find(GetAvatarDir("zhangsan")), std::string::npos);
  EXPECT_FALSE(HasCourses());
  EXPECT_EQ(dlg->CurrentClassId(), "");
  OpenPanel(dlg);
  EXPECT_EQ(Find(dlg, "edNickName")->GetText(), "王五");
  EXPECT_EQ(Find(dlg, "edAccount")->GetText(), "13700001111");
  EXPECT_NE(part->PanelAvatar()->GetHeadImage(), zhangPicture);
  Settle(200ms);
  Screenshot(dlg, "person_panel_no_courses");
  // Back: the page for an account without courses.
  ClickControl(dlg, Find(dlg, "btnPersonInfo"));
  EXPECT_TRUE(WaitFor([&] { return !Find(dlg, "vlPersonInfo")->IsVisible(); }));
  EXPECT_TRUE(Find(dlg, "vLayNoLesson")->IsVisible());
}

}  // namespace
