// The client's requests and parsers against the demo school on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "api/http_client.h"
#include "api/pc_info.h"
#include "api/user_token.h"
#include "log_capture.h"
#include "shell/settings.h"
#include "shell/sysinfo.h"
#include "support/demo_server.h"

namespace {

// A video id the demo server serves. Play auth and play URI tests expect it to succeed.
const std::string kVid = "5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c";

// One demo server is shared by the whole suite. Each test resets it and forgets the token first.
class DemoSchoolTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<DemoServer>();
    ASSERT_TRUE(server_->Start());
    // Settings are read once per process: point them at this server before any request.
    setenv("QALM_API_HOST", server_->BaseUrl().c_str(), 1);
    setenv("QALM_CA_FILE", server_->CaFile().c_str(), 1);
    // Fails if the settings were read before the environment was set, as they are read only once.
    ASSERT_EQ(GetSettings().apiHost, server_->BaseUrl());
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server_);
    // Clears server state through the admin endpoint, so that no test depends on an earlier one's
    // codes, faults or progress.
    server_->Admin("/admin/clear");
    UserToken.clear();
  }

  // Its fatal asserts end only this helper, not the calling test.
  static void Login(const std::string& user, const std::string& password) {
    ASSERT_EQ(ParseLoginUsrName(user, password), "登录成功");
    ASSERT_FALSE(UserToken.empty());
  }

  static std::string Url(const std::string& path) { return server_->BaseUrl() + path; }

  static inline std::unique_ptr<DemoServer> server_;
};

TEST_F(DemoSchoolTest, PasswordLoginSetsTokenOnlyOnSuccess) {
  // Failed logins return the server's message and keep the token as it was. The last one is an
  // account without a password.
  EXPECT_EQ(ParseLoginUsrName("zhangsan", "wrong"), "用户名或密码错误");
  EXPECT_EQ(UserToken, "");
  Login("zhangsan", "Xuexi2026");
  const std::string token = UserToken;
  EXPECT_EQ(ParseLoginUsrName("nobody", "x"), "用户不存在");
  EXPECT_EQ(ParseLoginUsrName("m15000000000", "x"), "该账号未设置密码，请使用验证码登录");
  EXPECT_EQ(UserToken, token);
}

TEST_F(DemoSchoolTest, PasswordWithFormCharactersIsEncodedByTheRequest) {
  // The transport sends a body as given: unencoded, "&" and "=" split the password.
  std::string reply;
  ASSERT_TRUE(HttpClient::Instance().Post(Url("/api/login"), "username=lisi&password=Li&si=2026", reply));
  EXPECT_NE(reply.find("用户名或密码错误"), std::string::npos) << reply;
  // The login request form-encodes the value, so the server sees it as typed.
  Login("lisi", "Li&si=2026");
}

TEST_F(DemoSchoolTest, SmsCodeRoundTrip) {
  const std::string mobile = "15000000000";
  EXPECT_EQ(ParseSendSmsCode(mobile), "发送成功");
  // The admin endpoint hands back the six-digit code the server sent to this number.
  const std::string code = server_->Admin("/admin/code?mobile=" + mobile);
  ASSERT_EQ(code.size(), 6u);
  std::string username;
  // Picks a code sure to differ from the real one.
  EXPECT_EQ(ParseLoginSmsCode(mobile, code == "000000" ? "000001" : "000000", username), "验证码错误");
  EXPECT_EQ(UserToken, "");
  EXPECT_EQ(ParseLoginSmsCode(mobile, code, username), "登录成功");
  EXPECT_EQ(username, "m15000000000");
  EXPECT_FALSE(UserToken.empty());
  // A code is good for one login.
  EXPECT_NE(ParseLoginSmsCode(mobile, code, username), "登录成功");
  EXPECT_EQ(ParseSendSmsCode("19999999999"), "该手机号未注册");
}

TEST_F(DemoSchoolTest, CaptchaWithUndecryptableMobileIsRefused) {
  // A plain number, a broken percent sequence, text that doesn't decrypt, a missing mobile and an
  // empty one must each be refused.
  for (const char* body : {"mobile=13800138000&type=login", "mobile=%25ZZ&type=login", "mobile=QUJD&type=login",
                           "type=login", "mobile=&type=sms"}) {
    std::string reply;
    ASSERT_TRUE(HttpClient::Instance().Post(Url("/api/sms/sendCaptcha2"), body, reply));
    // A refusal still carries a message.
    EXPECT_EQ(replies::SendSmsCode(reply).empty(), false) << body;
    EXPECT_EQ(reply.find("\"code\":200"), std::string::npos) << body << " " << reply;
  }
}

TEST_F(DemoSchoolTest, VoiceCode) {
  std::string msg;
  EXPECT_TRUE(ParseSendSmsVoiceCode("13800138000", msg));
  EXPECT_FALSE(msg.empty());
  EXPECT_EQ(server_->Admin("/admin/code?mobile=13800138000").size(), 6u);
  // A short number fails, and msg takes the server's text.
  EXPECT_FALSE(ParseSendSmsVoiceCode("1380013", msg));
  EXPECT_EQ(msg, "手机号格式错误");
}

TEST_F(DemoSchoolTest, CourseTreeOfAnAccount) {
  Login("zhangsan", "Xuexi2026");
  CourseTree& tree = CourseTree::Get();
  // CourseTree::Get() is shared across tests, so it is cleared before and after use.
  tree.Clear();
  ParseGetMyCourse();
  EXPECT_EQ(tree.exams.size(), 3u);
  EXPECT_EQ(tree.exams[11], "一级建造师");
  ASSERT_EQ(tree.gpPackage[11].size(), 2u);
  const PackageInfo& vip = tree.gpPackage[11][0];
  ASSERT_EQ(vip.subjects.size(), 3u);
  EXPECT_EQ(vip.subjects[0].subject, "建设工程经济");
  ASSERT_FALSE(vip.subjects[0].classes.empty());
  const ClassInfo& cls = vip.subjects[0].classes[0];
  EXPECT_EQ(cls.id, "10101");
  ASSERT_EQ(cls.handouts.size(), 3u);
  // Handout URLs point back at this server.
  EXPECT_EQ(cls.handouts[0].file_url.rfind(server_->BaseUrl(), 0), 0u);
  EXPECT_EQ(tree.singlePackage.size(), 2u);
  ASSERT_EQ(tree.classes.size(), 1u);
  EXPECT_EQ(tree.classes[0].id, "40101");
  tree.Clear();
}

TEST_F(DemoSchoolTest, MyClassCodes) {
  Login("lisi", "Li&si=2026");
  ClassDetail detail;
  EXPECT_TRUE(ParseMyCourseList("30101", detail));
  EXPECT_GE(detail.lessons.size(), 20u);
  // lessonNum is text that must match the number of lessons read.
  EXPECT_EQ(detail.lessonNum, std::to_string(detail.lessons.size()));
  ASSERT_EQ(detail.teachers.size(), 1u);
  EXPECT_EQ(detail.teachers[0].name, "赵敏");

  ClassDetail empty;
  EXPECT_TRUE(ParseMyCourseList("30103", empty));  // class without lessons: code 500
  EXPECT_TRUE(empty.lessons.empty());

  ClassDetail other;
  EXPECT_FALSE(ParseMyCourseList("10101", other));  // not this account's class

  // Arms one expired-login fault on myClass: the next call fails and the one after succeeds.
  ASSERT_EQ(server_->Admin("/admin/fault?prefix=/api/user/myClass&kind=expired&count=1"), R"({"code":200,"msg":"ok"})");
  EXPECT_FALSE(ParseMyCourseList("30101", other));
  EXPECT_TRUE(ParseMyCourseList("30101", other));
  UserToken.clear();
  // Without a token, the same class can't be read.
  EXPECT_FALSE(ParseMyCourseList("30101", other));
}

TEST_F(DemoSchoolTest, PlayAuthAndPlayUri) {
  EXPECT_FALSE(ParseGetPalyVideoCode(kVid).empty());
  LogCapture log;
  EXPECT_EQ(ParseGetPalyVideoCode("unknown"), "");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E ParseGetPalyVideoCode false msg:视频不存在 code:404"});

  int64_t size = 0;
  const std::string url = ParseGetVideoInfo(kVid, size);
  ASSERT_EQ(url.rfind(server_->BaseUrl(), 0), 0u) << url;
  ASSERT_GT(size, 0);
  std::string bytes;
  ASSERT_TRUE(HttpClient::Instance().Get(url, bytes));
  // The size reported with the play URI must match the bytes actually served.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), size);
  int64_t none = 0;
  EXPECT_EQ(ParseGetVideoInfo("", none), "");
}

// Four threads each ask for play auth eight times, and all 32 requests must succeed at once.
TEST_F(DemoSchoolTest, TransfersRunInParallel) {
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&good] {
      for (int i = 0; i < 8; ++i) good += ParseGetPalyVideoCode(kVid).empty() ? 0 : 1;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 32);
}

TEST_F(DemoSchoolTest, LearningProgressReachesTheNextClassReply) {
  Login("zhangsan", "Xuexi2026");
  // A later update for the same lesson replaces 75 with 80. An unknown lesson and a negative
  // duration are refused.
  EXPECT_TRUE(ParseUpLearnRecord("75", "10101002"));
  EXPECT_TRUE(ParseUpLearnRecord("12", "10101005"));
  EXPECT_TRUE(ParseUpLearnRecord("80", "10101002"));
  EXPECT_FALSE(ParseUpLearnRecord("10", "99999999"));
  EXPECT_FALSE(ParseUpLearnRecord("-1", "10101002"));
  ClassDetail detail;
  ASSERT_TRUE(ParseMyCourseList("10101", detail));
  EXPECT_EQ(detail.lastLearnLessonId, "10101002");
  EXPECT_EQ(detail.lastLearnedDuration, "80");
  // Lesson 10101002 sits at index 1 of the lesson list, as learned_duration there shows.
  EXPECT_EQ(detail.lessonIndex, 1);
  ASSERT_GT(detail.lessons.size(), 4u);
  EXPECT_EQ(detail.lessons[1].learned_duration, "80");
  EXPECT_EQ(detail.lessons[4].learned_duration, "12");
  EXPECT_EQ(detail.lessons[0].learned_duration, "0");
}

TEST_F(DemoSchoolTest, ProfileUpdateIsKept) {
  Login("wangwu", "Wangwu123");
  UserInfo user;
  ParseGetPersonInfo(user);
  EXPECT_EQ(user.username, "wangwu");
  EXPECT_EQ(user.nickname, "王五");
  // Form characters and a space show that the update encodes its values.
  user.nickname = "学霸&小王=1";
  user.address = "杭州市 西湖区";
  PraseUpPersonInfo(user);
  UserInfo again;
  ParseGetPersonInfo(again);
  EXPECT_EQ(again.nickname, "学霸&小王=1");
  EXPECT_EQ(again.address, "杭州市 西湖区");

  LogCapture log;
  again.qq = "not-a-number";
  // A server-side check failure is only logged; nothing is returned.
  PraseUpPersonInfo(again);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E PraseUpPersonInfo false msg:QQ号格式错误 code:400"});
}

TEST_F(DemoSchoolTest, AvatarUpload) {
  Login("zhangsan", "Xuexi2026");
  const std::string picture = std::string(QALM_SOURCE_DIR) + "/server/fixtures/avatar.png";
  EXPECT_TRUE(ParseModifyPersonHead(picture));
  UserInfo user;
  ParseGetPersonInfo(user);
  ASSERT_NE(user.avatar.find("/files/avatar/"), std::string::npos) << user.avatar;
  std::string served;
  ASSERT_TRUE(HttpClient::Instance().Get(user.avatar, served));
  std::ifstream in(picture, std::ios::binary);
  EXPECT_EQ(served, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

  LogCapture log;
  // A JSON file sent as the avatar is refused by the server.
  EXPECT_FALSE(ParseModifyPersonHead(std::string(QALM_SOURCE_DIR) + "/server/fixtures/school.json"));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"E ModifyPersonHead false msg:图片格式不支持 code:400"});
}

TEST_F(DemoSchoolTest, TransportFailuresAndErrorPages) {
  Login("zhangsan", "Xuexi2026");
  // Two 500 faults: the first is seen raw as an HTML page, the second makes the class reply fail
  // to parse.
  server_->Admin("/admin/fault?prefix=/api/user/myClass&kind=500&count=2");
  std::string reply;
  EXPECT_TRUE(HttpClient::Instance().Post(Url("/api/user/myClass"), "token=" + UserToken + "&classId=10101&isOld=0", reply));
  EXPECT_NE(reply.find("<html>"), std::string::npos);
  {
    LogCapture log;
    ClassDetail detail;
    EXPECT_FALSE(ParseMyCourseList("10101", detail));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"E ParseMyCourseList ParseInsitu false"});
  }
  server_->Admin("/admin/fault?prefix=/api/user/myInfo&kind=nonjson&count=1");
  {
    LogCapture log;
    UserInfo user;
    ParseGetPersonInfo(user);
    EXPECT_EQ(user.username, "");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"E ParseGetPersonInfo ParseInsitu false"});
  }
  // The drop fault cuts the reply short. curl reports 18 (CURLE_PARTIAL_FILE) and Post returns
  // false.
  server_->Admin("/admin/fault?prefix=/api/user/myCourse&kind=drop&count=1&value=20");
  {
    LogCapture log;
    CourseTree tree;
    std::string partial;
    EXPECT_FALSE(HttpClient::Instance().Post(Url("/api/user/myCourse"), "token=" + UserToken, partial));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"E " + Url("/api/user/myCourse") + " curl ret:18"});
  }
  {
    LogCapture log;
    std::string r;
    // A missing file fails before any reply, and the logged URL has the token value hidden.
    EXPECT_FALSE(HttpClient::Instance().UploadFile(Url("/api/user/changeAvatar?token=secret"), "/nonexistent/a.png", r));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("E " + Url("/api/user/changeAvatar?token=***") + " curl ret:", 0), 0u);
  }
}

TEST_F(DemoSchoolTest, VerboseTraceGoesToStandardOutput) {
  HttpClient::Instance().verbose = true;
  testing::internal::CaptureStdout();
  std::string reply;
  const bool ok = HttpClient::Instance().Post(Url("/api/login"), "username=x&password=y", reply);
  const std::string out = testing::internal::GetCapturedStdout();
  // Reset before the asserts, so a failing check doesn't leave tracing on for later tests.
  HttpClient::Instance().verbose = false;
  ASSERT_TRUE(ok);
  EXPECT_NE(out.find("[HEADER_OUT]POST /api/login HTTP/1.1"), std::string::npos);
  EXPECT_NE(out.find("[DATA_OUT]username=x&password=y\n"), std::string::npos);
  EXPECT_NE(out.find("[HEADER_IN]HTTP/1.1 200"), std::string::npos);
  // Bad credentials still come back as HTTP 200, with code 400 in the body.
  EXPECT_NE(out.find("[DATA_IN]{\"code\":400"), std::string::npos);
}

TEST_F(DemoSchoolTest, StatisticsReportIsRecorded) {
  LogCapture log;
  // UpPcInfo logs one notice line. The server stores a row joining the computer name, "64位" and
  // the machine id with "|".
  UpPcInfo();
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("N dwMajor:", 0), 0u);
  const std::string rows = server_->Admin("/admin/pcstatistics");
  EXPECT_NE(rows.find(PcComputerName() + "| 64位|" + GetMachineId()), std::string::npos) << rows;
}

}  // namespace
