// Account replies. Only a successful login with a string data.token changes UserToken.
#include "api/account_replies.h"

#include "api/api_requests.h"
#include "api/user_token.h"
#include "reply_reader.h"
#include "shell/log.h"

namespace replies {

namespace {

// The shared shape of the two logins: msg back, the token (and username) taken on 200.
std::string Login(std::string& reply, const char* logName, std::string* username) {
  rapidjson::Document doc;
  // An unparsable reply gives an empty message, which callers can tell from any message the server
  // sent.
  if (!ParseReply(reply, doc, logName)) return {};
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  // On any code but 200 the server's msg is returned, and UserToken and username stay as they
  // were.
  if (env.code != 200) {
    LogReplyFailure(logName, env);
    return env.msg;
  }
  if (env.data != nullptr) {
    // The username is read only for the SMS login, whose caller passes a target. The token is then
    // stored in the shared UserToken for later requests.
    if (username != nullptr) ReadString(*env.data, "username", *username);
    ReadString(*env.data, "token", UserToken);
  }
  return env.msg;
}

}  // namespace

// The password login passes no username target, so only the token is taken.
std::string LoginUsrName(std::string reply) { return Login(reply, "ParseLoginUsrName", nullptr); }

std::string LoginSmsCode(std::string reply, std::string& username) {
  return Login(reply, "ParseLoginSmsCode", &username);
}

std::string SendSmsCode(std::string reply) {
  // The raw reply is logged before parsing, even when it fails to parse.
  LogNormal("返回结果:");
  LogNormal(reply);
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "ParseSendSmsCode")) return {};
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) LogReplyFailure("ParseSendSmsCode", env);
  return env.msg;
}

bool SendSmsVoiceCode(std::string reply, std::string& msg) {
  rapidjson::Document doc;
  ReplyEnvelope env;  // an unparsable reply fails with code 0 and no message
  // When parsing fails, env keeps its default values, so msg is cleared and false is returned.
  if (ParseReply(reply, doc, "ParseSendSmsVoiceCode")) env = ReadEnvelope(doc, 0);
  msg = env.msg;
  if (env.code != 200) {
    LogReplyFailure("ParseSendSmsVoiceCode", env);
    return false;
  }
  return true;
}

void GetPersonInfo(std::string reply, UserInfo& user) {
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "ParseGetPersonInfo")) return;
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) {
    LogReplyFailure("ParseGetPersonInfo", env);
    return;
  }
  // On parse failure, a non-200 code or missing data, user keeps the values it came in with.
  if (env.data == nullptr) return;
  const rapidjson::Value& d = *env.data;
  ReadString(d, "id", user.id);
  ReadString(d, "username", user.username);
  ReadString(d, "nickname", user.nickname);
  ReadString(d, "realname", user.realname);
  ReadString(d, "mobile", user.mobile);
  ReadString(d, "balance", user.balance);
  ReadString(d, "token", user.token);
  ReadString(d, "login_time", user.login_time);
  ReadString(d, "avatar", user.avatar);
  ReadString(d, "qq", user.qq);
  ReadString(d, "email", user.email);
  ReadString(d, "address_id", user.address_id);
  ReadString(d, "address", user.address);
}

// The outcome is only logged, and the caller learns nothing of it.
void UpPersonInfo(std::string reply) {
  rapidjson::Document doc;
  if (!ParseReply(reply, doc, "PraseUpPersonInfo")) return;
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) LogReplyFailure("PraseUpPersonInfo", env);
}

bool ModifyPersonHead(std::string reply) {
  rapidjson::Document doc;
  // Both an unparsable reply and a non-200 code give false.
  if (!ParseReply(reply, doc, "ParseModifyPersonHead")) return false;
  const ReplyEnvelope env = ReadEnvelope(doc, 0);
  if (env.code != 200) {
    LogReplyFailure("ModifyPersonHead", env);
    return false;
  }
  return true;
}

}  // namespace replies

std::string ParseLoginUsrName(const std::string& account, const std::string& password) {
  // Each wrapper sends its request and hands the reply text to the matching parser. A failed
  // transfer reaches the parser as an empty reply.
  return replies::LoginUsrName(LoginRequest(account, password));
}

std::string ParseSendSmsCode(const std::string& mobile) { return replies::SendSmsCode(SendCaptchaRequest(mobile)); }

std::string ParseLoginSmsCode(const std::string& mobile, const std::string& code, std::string& username) {
  return replies::LoginSmsCode(SmsLoginRequest(mobile, code), username);
}

bool ParseSendSmsVoiceCode(const std::string& mobile, std::string& msg) {
  return replies::SendSmsVoiceCode(VoiceCodeRequest(mobile), msg);
}

void ParseGetPersonInfo(UserInfo& user) { replies::GetPersonInfo(MyInfoRequest(), user); }

// The update is sent with whatever fields user holds, and the reply is only logged.
void PraseUpPersonInfo(const UserInfo& user) { replies::UpPersonInfo(UpdateInfoRequest(user)); }

bool ParseModifyPersonHead(const std::string& path) { return replies::ModifyPersonHead(ChangeAvatarRequest(path)); }
