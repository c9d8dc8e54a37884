// Journey C through the real qalm executable: SMS login of a codes-only account;
// logout; wangwu's no-course page; the question bank page's buttons; nickname and
// avatar; logout; another account shows nothing of the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/journeys.h"
#include "e2e/login_screen.h"
#include "e2e/person_screen.h"

namespace e2e {
namespace {

namespace lf = login_form;
namespace mw = main_window;
namespace pp = person_panel;

// The avatar picture's flat colour; the colour handed to convert further down is this value in
// hex, so the two must change together.
constexpr Rgb kPictureColour{30, 100, 200};
// JPEG may shift a flat colour a little, the avatar's ring and scaling a little more.
constexpr int kColourTolerance = 40;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which is what
// the check on the generated picture relies on.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Strips only trailing newlines and carriage returns, so sqlite3's output line compares equal to
// the expected "nickname|avatar"; an empty result stays empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Samples the pixel every 200 ms until it lies within kColourTolerance of want; the colour is read
// at least once, and false comes only once the deadline has passed with the colour still off.
bool WaitForColour(WindowRef window, Point p, Rgb want, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!NearColour(PixelAt(window, p.x, p.y), want, kColourTolerance)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

// Adds to the shared fixture the helpers that tell one session's log lines from another's and read
// the school's stored profile and uploads.
class JourneyC : public Journeys {
 protected:
  // How many of the client's main-thread lines start with prefix: a line the client
  // writes each time a window opens tells this window's from an earlier one's.
  size_t CountLines(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& line : Log().LinesOf(Qalm().Pid()))
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  // Polls every 100 ms until at least count lines start with prefix; it also gives up as soon as
  // the client process has ended, so a crash fails here at once instead of after the whole
  // timeout.
  bool WaitForCount(const std::string& prefix, size_t count, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (CountLines(prefix) < count) {
      if (std::chrono::steady_clock::now() > end || !Qalm().Running()) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // "退出登录" in the avatar's popup: the main window closes and the login form returns.
  WindowRef LogoutThroughPopup(WindowRef main) {
    // Counted before the click, so the wait below looks for one more logout line than before and
    // not for a logout from an earlier session.
    const size_t before = CountLines("MainDlg: logout");
    const WindowRef popup = OpenMyInfoPopup(main, Qalm().Pid());
    // The empty WindowRef makes the caller's ASSERT_TRUE on the returned form stop the test.
    if (!popup) {
      ADD_FAILURE() << "the avatar's popup did not open";
      return {};
    }
    Step("logout-popup");
    Click(popup, my_info_popup::kLogout.x, my_info_popup::kLogout.y);
    EXPECT_TRUE(WaitForCount("MainDlg: logout", before + 1, 10s));
    EXPECT_TRUE(WaitForNoWindow(ClientWindow(mw::kClass), 20s)) << "the main window stayed after the logout";
    const WindowRef form = WaitForWindow(lf::kClass, 20s);
    EXPECT_TRUE(WaitForWindow(lf::kBackgroundClass, 5s));
    return form;
  }

  // The school's stored nickname and avatar of an account, "nickname|avatar".
  std::string SchoolProfile(const std::string& username) {
    // Queries the school's database read-only; the SQL || joins the two columns with '|', and an
    // account with no profiles row gives empty output, which the last check on zhangsan expects.
    return Trimmed(RunCommand("sqlite3 -readonly " + ShellQuote(School().DataDir() + "/school.db") + " " +
                              ShellQuote("SELECT nickname || '|' || avatar FROM profiles WHERE username = '" +
                                         username + "'")));
  }

  // The name under which the school keeps an uploaded picture with these bytes.
  std::string UploadedPicture(const std::string& bytes) {
    // The error code keeps a missing avatars folder from throwing; the loop then sees no entries
    // and the empty result means the upload has not arrived yet.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(School().DataDir() + "/avatars", ec))
      if (ReadFile(entry.path().string()) == bytes) return entry.path().filename().string();
    return {};
  }
};

TEST_P(JourneyC, SmsLoginNoCoursesQuestionBankProfileLogout) {
  StartQalm();
  WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  Click(form, lf::kSmsTab.x, lf::kSmsTab.y);
  const std::string mobile = "15000000000";
  ReplaceText(form, lf::kAccount, mobile);
  Step("sms-mode");
  Click(form, lf::kGetCode.x, lf::kGetCode.y);
  std::string code;
  // Asks the admin API up to 100 times, 100 ms apart (about 10 s), until it answers with six
  // characters; any other answer counts as no code sent yet.
  for (int i = 0; i < 100 && code.size() != 6; ++i) {
    code = School().Admin("/admin/code?mobile=" + mobile);
    if (code.size() != 6) std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(code.size(), 6u) << "the school sent no code";
  ReplaceText(form, lf::kPassword, code);
  Step("sms-code");
  ClickLogin(form);
  // The 90 s wait for the tip runs only in the faults pass; if the tip never comes there, the else
  // branch expects the main window just as the plain pass does.
  if (GetParam() == Pass::Faults && WaitForLine("MainDlg: 登陆失效，重新登陆", 90s)) {
    // The failing class request ends this login with the expired-login tip; the
    // journey goes on from the login screen.
    form = WaitForWindow(lf::kClass, 30s);
    ASSERT_TRUE(form) << "the login screen did not come back";
    Step("class-request-failed");
  } else {
    ASSERT_TRUE(WaitForMainWindow()) << "the SMS login did not reach the main window";
    EXPECT_TRUE(WaitForLine(mobile, 5s));
    ExpectLoginWindowsHidden();
    EXPECT_TRUE(WaitForUntitled(mw::kTreeClass, 30s)) << "no course tree for the codes-only account";
    Step("course-page");
    form = LogoutThroughPopup(WaitForWindow(mw::kClass, 10s));
    ASSERT_TRUE(form) << "the logout did not bring back the login screen";
    Step("logged-out");
  }

  // wangwu has no course: the main window shows the page that sends to the course centre.
  const size_t windowsBefore = CountLines("InitWindow Complete");
  const size_t treesBefore = CountLines("init gSubjectList data end");
  const size_t infoBefore = CountLines("MyInfoDlg::InitWindow end");
  Click(form, lf::kAccountTab.x, lf::kAccountTab.y);
  FillPasswordForm(form, "wangwu", "Wangwu123", false);
  Step("wangwu-login");
  ClickLogin(form);
  ASSERT_TRUE(WaitForMainWindow(90s)) << "wangwu's login did not reach the main window";
  ASSERT_TRUE(WaitForCount("InitWindow Complete", windowsBefore + 1, 30s));
  // An equality, not a wait: no tree-building line may appear for wangwu's session.
  EXPECT_EQ(CountLines("init gSubjectList data end"), treesBefore) << "a course tree was built for wangwu";
  WindowQuery tree = ClientWindow(mw::kTreeClass);
  // Clearing the title makes a tree window with any title count.
  tree.title.clear();
  EXPECT_TRUE(FindWindows(tree).empty()) << "a course tree shows for an account without courses";
  WindowRef main = WaitForWindow(mw::kClass, 10s);
  ASSERT_TRUE(main);
  // The orange button's pixel is how the no-course page is recognised, here and again after the
  // save.
  EXPECT_TRUE(WaitForColour(main, mw::kNoCourseButton, mw::kButtonOrange, 10s)) << "no \"去选课\" on the page";
  Step("no-course-page");

  // The question bank's buttons call into the client.
  Click(main, mw::kQuestionsTab.x, mw::kQuestionsTab.y);
  Step("question-bank");
  const std::string call = "CallCppFunc pauseVideo enter";
  const size_t callsBefore = CountLines(call);
  bool called = false;
  // The page may still be loading: a user clicks again when nothing happened.
  for (int i = 0; i < 3 && !called; ++i) {
    Click(main, question_bank::kPauseVideo.x, question_bank::kPauseVideo.y);
    called = WaitForCount(call, callsBefore + 1, 10s);
  }
  EXPECT_TRUE(called) << "the page's button did not reach the client";
  bool anywhere = false;
  // Besides the count in the client's own lines, some message anywhere in the log must equal the
  // call text exactly.
  for (const std::string& message : Log().AllMessages()) anywhere = anywhere || message == call;
  EXPECT_TRUE(anywhere);
  Step("question-bank-call");
  Click(main, mw::kCoursesTab.x, mw::kCoursesTab.y);

  // Nickname and avatar through the personal information panel.
  ASSERT_TRUE(WaitForCount("MyInfoDlg::InitWindow end", infoBefore + 1, 30s)) << "the personal information never came";
  WindowRef popup = OpenMyInfoPopup(main, Qalm().Pid());
  ASSERT_TRUE(popup) << "the avatar's popup did not open";
  Step("my-info-popup");
  Click(popup, my_info_popup::kPersonInfo.x, my_info_popup::kPersonInfo.y);
  EXPECT_EQ(FieldText(main, pp::kNickName), "王五");
  EXPECT_EQ(FieldText(main, pp::kAccount), "13700001111");
  Step("person-panel");

  const std::string nickname = "五哥爱学习";
  const std::string picture = Home().Root() + "/avatar-blue.jpg";
  // ImageMagick's convert writes a 96 × 96 picture of a single colour into the test home, so any
  // pixel of the shown avatar can be compared with kPictureColour.
  RunCommand("convert -size 96x96 xc:'#1E64C8' " + ShellQuote(picture));
  const std::string pictureBytes = ReadFile(picture);
  ASSERT_FALSE(pictureBytes.empty()) << "no picture to choose";
  EXPECT_TRUE(TypeIntoField(main, pp::kNickName, nickname)) << "the nickname field does not take the name";
  Click(main, pp::kHeadIcon.x, pp::kHeadIcon.y);
  const WindowRef picker = WaitForFilePicker(Qalm().Pid(), 20s);
  ASSERT_TRUE(picker) << "no picture dialog";
  Step("avatar-picker");
  ChooseFileByPath(picker, picture);
  // The picker is matched by the client's pid and the file dialog's instance, not by title.
  WindowQuery pickerQuery;
  pickerQuery.pid = Qalm().Pid();
  pickerQuery.instance = file_picker::kInstance;
  EXPECT_TRUE(WaitForNoWindow(pickerQuery, 10s)) << "the picture dialog stayed";
  std::string uploaded;
  // Up to 300 polls at 100 ms (about 30 s) for a file in the school's avatars folder with exactly
  // the picture's bytes; its name is what the saved profile must point at.
  for (int i = 0; i < 300 && uploaded.empty(); ++i) {
    uploaded = UploadedPicture(pictureBytes);
    if (uploaded.empty()) std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(uploaded.empty()) << "the school did not receive the picture";
  EXPECT_TRUE(WaitForColour(main, pp::kHeadIcon, kPictureColour, 10s)) << "the panel does not show the picture";
  Step("profile-edited");

  Click(main, pp::kSave.x, pp::kSave.y);
  // For an uploaded file named n the profile row must read the new nickname, '|', then
  // /files/avatar/n.
  const std::string stored = nickname + "|/files/avatar/" + uploaded;
  // The save reaches the school asynchronously, so the row is polled for about 30 s before the
  // final check.
  for (int i = 0; i < 300 && SchoolProfile("wangwu") != stored; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(SchoolProfile("wangwu"), stored) << "the school does not hold the new nickname and avatar";
  // Saved: the panel gives way to the page, the title bar shows the picture and the
  // popup and panel the nickname.
  EXPECT_TRUE(WaitForColour(main, mw::kNoCourseButton, mw::kButtonOrange, 10s)) << "the panel stayed";
  EXPECT_TRUE(WaitForColour(main, mw::kAvatarPicture, kPictureColour, 10s)) << "the title bar's avatar is not new";
  popup = OpenMyInfoPopup(main, Qalm().Pid());
  ASSERT_TRUE(popup);
  Step("new-nickname");
  Click(popup, my_info_popup::kPersonInfo.x, my_info_popup::kPersonInfo.y);
  EXPECT_EQ(FieldText(main, pp::kNickName), nickname);
  // The panel is closed before the logout, so the popup can be opened from the page.
  Click(main, pp::kBack.x, pp::kBack.y);

  // Another account sees nothing of wangwu's.
  form = LogoutThroughPopup(main);
  ASSERT_TRUE(form) << "the logout did not bring back the login screen";
  Step("logged-out-again");
  Click(form, lf::kAccountTab.x, lf::kAccountTab.y);
  FillPasswordForm(form, "zhangsan", "Xuexi2026", false);
  ClickLogin(form);
  ASSERT_TRUE(WaitForMainWindow(90s)) << "zhangsan's login did not reach the main window";
  EXPECT_TRUE(WaitForUntitled(mw::kTreeClass, 30s)) << "no course tree for zhangsan";
  // wangwu built no tree, so zhangsan's tree is the first tree-building line since the counts were
  // taken.
  EXPECT_TRUE(WaitForCount("init gSubjectList data end", treesBefore + 1, 30s));
  // Two more information loads than before: one in wangwu's session, one in zhangsan's.
  ASSERT_TRUE(WaitForCount("MyInfoDlg::InitWindow end", infoBefore + 2, 30s));
  main = WaitForWindow(mw::kClass, 10s);
  ASSERT_TRUE(main);
  Step("zhangsan-course-page");
  // The title bar's avatar is read as a pixel and must not be near wangwu's picture colour.
  const Rgb titleAvatar = PixelAt(main, mw::kAvatarPicture.x, mw::kAvatarPicture.y);
  EXPECT_GE(titleAvatar.r, 0) << "the screen could not be read";
  EXPECT_FALSE(NearColour(titleAvatar, kPictureColour, kColourTolerance))
      << "zhangsan's title bar shows wangwu's picture";
  popup = OpenMyInfoPopup(main, Qalm().Pid());
  ASSERT_TRUE(popup);
  Step("zhangsan-popup");
  Click(popup, my_info_popup::kPersonInfo.x, my_info_popup::kPersonInfo.y);
  EXPECT_EQ(FieldText(main, PanelPoint(pp::kNickName, true)), "张三");
  EXPECT_EQ(FieldText(main, PanelPoint(pp::kAccount, true)), "13800138000");
  const Point head = PanelPoint(pp::kHeadIcon, true);
  const Rgb panelAvatar = PixelAt(main, head.x, head.y);
  EXPECT_GE(panelAvatar.r, 0) << "the screen could not be read";
  EXPECT_FALSE(NearColour(panelAvatar, kPictureColour, kColourTolerance)) << "zhangsan's panel shows wangwu's picture";
  Step("zhangsan-person-panel");
  // Nothing under zhangsan's account folder may hold wangwu's new nickname or the picture's bytes.
  EXPECT_FALSE(AnyFileHolds(Home().AccountDir("zhangsan"), nickname));
  EXPECT_FALSE(AnyFileHolds(Home().AccountDir("zhangsan"), pictureBytes));
  // Empty means the school holds no profiles row for zhangsan at all.
  EXPECT_EQ(SchoolProfile("zhangsan"), "") << "zhangsan's profile changed at the school";
  ExpectCleanEnd();
}

// Instantiates the journey once against the healthy school and once against the faulty one.
QALM_JOURNEY_PASSES(JourneyC);

}  // namespace
}  // namespace e2e
