// Request builders. Values in form bodies and query strings are form-encoded, so a
// password holding "&" or "=" reaches the server as typed and cannot add parameters;
// the captcha value keeps its own double encoding, which the server undoes.
#include "api/api_requests.h"

#include "api/aes.h"
#include "api/codec.h"
#include "api/http_client.h"
#include "api/user_token.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

// The host is read from settings on every call, so a changed apiHost applies to the next request.
std::string Url(const std::string& path) { return GetSettings().apiHost + path; }

std::string PostForm(const std::string& path, const std::string& body) {
  std::string reply;
  // A failed transfer returns empty text whatever the client left in reply.
  if (!HttpClient::Instance().Post(Url(path), body, reply)) return {};
  return reply;
}

std::string GetUrl(const std::string& url) {
  std::string reply;
  if (!HttpClient::Instance().Get(url, reply)) return {};
  return reply;
}

// The token is read from the shared UserToken when the request is built, so it is the one the last
// successful login stored.
std::string TokenParam() { return "token=" + UrlEncode(UserToken); }

}  // namespace

std::string EncryptMobile(const std::string& mobile, const std::string& key) {
  const std::string cipher = CAes(key).Encrypt(mobile);
  // An unusable key gives an empty value, and the captcha body is then sent as
  // "mobile=&type=login".
  if (cipher.empty()) return {};
  // Base64 can hold "+", "/" and "=". Double encoding turns "+" into "%2B" and then into "%252B".
  return UrlEncode(UrlEncode(Base64Encode(cipher)));
}

std::string LoginRequest(const std::string& account, const std::string& password) {
  // Encoding keeps the separators inside values. For example, a password "a&b" is sent as "a%26b".
  return PostForm("/api/login", "username=" + UrlEncode(account) + "&password=" + UrlEncode(password));
}

std::string SendCaptchaRequest(const std::string& mobile) {
  // The body is logged with the mobile already encrypted.
  const std::string body = "mobile=" + EncryptMobile(mobile, GetSettings().aesKey) + "&type=login";
  LogNormal("提交参数：");
  LogNormal(body);
  return PostForm("/api/sms/sendCaptcha2", body);
}

std::string SmsLoginRequest(const std::string& mobile, const std::string& code) {
  return PostForm("/api/login/smslogin", "mobile=" + UrlEncode(mobile) + "&code=" + UrlEncode(code));
}

std::string VoiceCodeRequest(const std::string& mobile) {
  return PostForm("/api/sms/sendCallByTts", "mobile=" + UrlEncode(mobile));
}

std::string MyCourseRequest() { return PostForm("/api/user/myCourse", TokenParam()); }

std::string MyClassRequest(const std::string& classId) {
  return PostForm("/api/user/myClass", TokenParam() + "&classId=" + UrlEncode(classId) + "&isOld=0");
}

std::string MyInfoRequest() { return PostForm("/api/user/myInfo", TokenParam()); }

std::string UpdateInfoRequest(const UserInfo& user) {
  return PostForm("/api/user/updateInfo", TokenParam() + "&nickname=" + UrlEncode(user.nickname) +
                                              "&realname=" + UrlEncode(user.realname) + "&qq=" + UrlEncode(user.qq) +
                                              "&addressId=" + UrlEncode(user.address_id) +
                                              "&address=" + UrlEncode(user.address) +
                                              "&mobile=" + UrlEncode(user.mobile));
}

std::string ChangeAvatarRequest(const std::string& path) {
  std::string reply;
  // The body carries the file, so the token travels in the query string of the upload URL.
  if (!HttpClient::Instance().UploadFile(Url("/api/user/changeAvatar?") + TokenParam(), path, reply)) return {};
  return reply;
}

// The play requests are GETs without the user token; only the encoded vid is sent.
std::string PlayUriRequest(const std::string& vid) { return GetUrl(Url("/api/Apibook/playUri?vid=") + UrlEncode(vid)); }

std::string PlayAuthRequest(const std::string& vid) {
  return GetUrl(Url("/api/Apibook/playAuth?vid=") + UrlEncode(vid));
}

std::string LearnProgressRequest(const std::string& seconds, const std::string& lessonId) {
  // The seconds arrive as text and are encoded like any other value.
  return PostForm("/api/user/learnProgress",
                  TokenParam() + "&learnedDuration=" + UrlEncode(seconds) + "&lessonId=" + UrlEncode(lessonId));
}
