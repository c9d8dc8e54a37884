// Reading of the account replies: envelope defaults, token handling and log lines.
#include <gtest/gtest.h>

#include "api/account_replies.h"
#include "api/user_token.h"
#include "log_capture.h"

namespace {

using Lines = std::vector<std::string>;

// One login reply with what LoginUsrName must return, leave in UserToken and write to the log. The
// name field becomes the test's name through the generator lambda below.
struct LoginCase {
  const char* name;
  std::string reply;
  std::string msg;    // returned
  std::string token;  // UserToken afterwards (was "old")
  Lines log;
};

class LoginReplyTest : public testing::TestWithParam<LoginCase> {};

TEST_P(LoginReplyTest, ReturnsMessageAndKeepsTokenUnlessSuccessful) {
  const LoginCase& c = GetParam();
  LogCapture log;
  // Seeded so that each case can tell a kept token from a replaced one.
  UserToken = "old";
  EXPECT_EQ(replies::LoginUsrName(c.reply), c.msg);
  EXPECT_EQ(UserToken, c.token);
  EXPECT_EQ(log.Lines(), c.log);
}

// Replies that parse as a JSON object return msg even when login fails. When code is missing, a
// string or a fraction, the log shows code 0. A code of 200 with a non-string token or an array
// data logs nothing and keeps the old token. Replies that don't parse at all (empty, HTML,
// truncated, root array, two values, or bytes after a NUL) return empty and log only the
// ParseInsitu line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginReplyTest,
    testing::Values(
        LoginCase{"success", R"({"code":200,"msg":"登录成功","data":{"token":"t1","id":"9"}})", "登录成功", "t1", {}},
        LoginCase{"codeAsString",
                  R"({"code":"200","msg":"登录成功","data":{"token":"t1"}})",
                  "登录成功", "old", {"E ParseLoginUsrName false msg:登录成功 code:0"}},
        LoginCase{"noCode", R"({"msg":"用户不存在"})", "用户不存在", "old", {"E ParseLoginUsrName false msg:用户不存在 code:0"}},
        LoginCase{"fractionCode", R"({"code":200.0,"msg":"x"})", "x", "old", {"E ParseLoginUsrName false msg:x code:0"}},
        LoginCase{"wrongPassword", R"({"code":400,"msg":"用户名或密码错误"})", "用户名或密码错误", "old",
                  {"E ParseLoginUsrName false msg:用户名或密码错误 code:400"}},
        LoginCase{"tokenNotString", R"({"code":200,"msg":"登录成功","data":{"token":17}})", "登录成功", "old", {}},
        LoginCase{"dataArray", R"({"code":200,"msg":"登录成功","data":[{"token":"t"}]})", "登录成功", "old", {}},
        LoginCase{"msgNotString", R"({"code":401,"msg":{"msg":"x"}})", "", "old", {"E ParseLoginUsrName false msg: code:401"}},
        LoginCase{"empty", "", "", "old", {"E ParseLoginUsrName ParseInsitu false"}},
        LoginCase{"html", "<html><body>500 Internal Server Error</body></html>", "", "old",
                  {"E ParseLoginUsrName ParseInsitu false"}},
        LoginCase{"truncated", R"({"code":200,"msg":"登录成功","data":{"token":"t1")", "", "old",
                  {"E ParseLoginUsrName ParseInsitu false"}},
        LoginCase{"rootArray", R"([{"code":200,"msg":"登录成功"}])", "", "old", {"E ParseLoginUsrName ParseInsitu false"}},
        LoginCase{"trailingValue", R"({"code":200} {"code":200})", "", "old", {"E ParseLoginUsrName ParseInsitu false"}},
        LoginCase{"embeddedNul", std::string(R"({"code":200,"msg":"登录成功","data":{"token":"t1"}})") + '\0' + "junk",
                  "", "old", {"E ParseLoginUsrName ParseInsitu false"}}),
    [](const testing::TestParamInfo<LoginCase>& info) { return info.param.name; });

// Each reply is logged raw as two notice lines before it is read. Only the non-200 reply adds an
// error line, yet both return their msg.
TEST(SmsReplyTest, CaptchaReplyIsLoggedBeforeParsing) {
  LogCapture log;
  EXPECT_EQ(replies::SendSmsCode(R"({"code":200,"msg":"发送成功"})"), "发送成功");
  EXPECT_EQ(replies::SendSmsCode(R"({"code":400,"msg":"手机号格式错误"})"), "手机号格式错误");
  EXPECT_EQ(log.Lines(), (Lines{"N 返回结果:", R"(N {"code":200,"msg":"发送成功"})", "N 返回结果:",
                                R"(N {"code":400,"msg":"手机号格式错误"})",
                                "E ParseSendSmsCode false msg:手机号格式错误 code:400"}));
}

// A failed SMS login leaves both username and token alone. A successful one takes both from data.
TEST(SmsReplyTest, SmsLoginTakesUsernameAndToken) {
  LogCapture log;
  UserToken = "old";
  std::string username = "before";
  EXPECT_EQ(replies::LoginSmsCode(R"({"code":400,"msg":"验证码错误"})", username), "验证码错误");
  EXPECT_EQ(username, "before");
  EXPECT_EQ(UserToken, "old");
  EXPECT_EQ(replies::LoginSmsCode(R"({"code":200,"msg":"登录成功","data":{"username":"m150","token":"t2"}})", username),
            "登录成功");
  EXPECT_EQ(username, "m150");
  EXPECT_EQ(UserToken, "t2");
  EXPECT_EQ(log.Lines(), Lines{"E ParseLoginSmsCode false msg:验证码错误 code:400"});
}

// Only an unparsable reply logs two lines here: the parse failure, then the failure with code 0.
TEST(SmsReplyTest, VoiceCodeJudgedByCode) {
  struct Case {
    std::string reply;
    bool ok;
    std::string msg;
    Lines log;
  } cases[] = {
      {R"({"code":200,"msg":"语音验证码已发送"})", true, "语音验证码已发送", {}},
      {R"({"code":400,"msg":"手机号格式错误"})", false, "手机号格式错误", {"E ParseSendSmsVoiceCode false msg:手机号格式错误 code:400"}},
      {"not json", false, "", {"E ParseSendSmsVoiceCode ParseInsitu false", "E ParseSendSmsVoiceCode false msg: code:0"}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Seeded so that each case shows msg is overwritten, even with empty text when the reply
    // doesn't parse.
    std::string msg = "stale";
    EXPECT_EQ(replies::SendSmsVoiceCode(c.reply, msg), c.ok) << c.reply;
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(log.Lines(), c.log);
  }
}

// Only string values overwrite fields: qq given as a number and email given as null keep their
// earlier values.
TEST(PersonInfoReplyTest, OnlyStringFieldsOverwrite) {
  LogCapture log;
  UserInfo user;
  user.qq = "12345";
  user.email = "keep@example.com";
  replies::GetPersonInfo(
      R"({"code":200,"msg":"success","data":{"id":"1001","username":"zhangsan","nickname":"张三","qq":678,
          "email":null,"address_id":"310104","address":"上海市","token":"tk","avatar":"https://h/a.png"}})",
      user);
  EXPECT_EQ(user.id, "1001");
  EXPECT_EQ(user.nickname, "张三");
  EXPECT_EQ(user.qq, "12345");
  EXPECT_EQ(user.email, "keep@example.com");
  EXPECT_EQ(user.address, "上海市");
  EXPECT_EQ(user.token, "tk");

  UserInfo untouched;
  untouched.nickname = "n";
  // A non-200 reply changes nothing in the user it is given.
  replies::GetPersonInfo(R"({"code":401,"msg":"登录已过期"})", untouched);
  EXPECT_EQ(untouched.nickname, "n");
  EXPECT_EQ(log.Lines(), Lines{"E ParseGetPersonInfo false msg:登录已过期 code:401"});
}

// The update logs under PraseUpPersonInfo. The avatar reply logs a code failure as
// ModifyPersonHead but a parse failure as ParseModifyPersonHead. The successful update adds no
// line.
TEST(ProfileReplyTest, UpdateAndAvatarFailureLines) {
  LogCapture log;
  replies::UpPersonInfo(R"({"code":200,"msg":"修改成功"})");
  replies::UpPersonInfo(R"({"code":400,"msg":"昵称不能为空"})");
  EXPECT_TRUE(replies::ModifyPersonHead(R"({"code":200,"msg":"上传成功","data":{"img":"https://h/x.png"}})"));
  EXPECT_FALSE(replies::ModifyPersonHead(R"({"code":400,"msg":"图片格式不支持"})"));
  EXPECT_FALSE(replies::ModifyPersonHead(""));
  EXPECT_EQ(log.Lines(), (Lines{"E PraseUpPersonInfo false msg:昵称不能为空 code:400",
                                "E ModifyPersonHead false msg:图片格式不支持 code:400",
                                "E ParseModifyPersonHead ParseInsitu false"}));
}

}  // namespace
