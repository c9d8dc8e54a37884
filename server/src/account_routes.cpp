// Logins and codes: password login, SMS captcha (encrypted mobile), SMS login, voice
// code, and the start-up statistics report.
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

#include "captcha_cipher.h"
#include "envelope.h"
#include "form_body.h"
#include "guess_throttle.h"
#include "json_out.h"
#include "profile_store.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "server_db.h"
#include "sessions.h"

namespace {

// Set as expires by IssueCode and compared with the current Unix time by SmsLogin.
constexpr int64_t kCodeLifetime = 300;  // seconds an SMS or voice code stays valid
// Counted in the sms_codes row; once it reaches five, SmsLogin deletes the row.
constexpr int kMaxCodeAttempts = 5;     // wrong guesses before a code is void
// Wrong passwords or codes: an account or number gets five free, a peer (which may try
// many accounts) twenty; then locks of 30 s, 1 min, 2 min, ... up to 15 minutes.
constexpr GuessThrottle::Policy kAccountGuesses{5, 30, 900, 3600};
constexpr GuessThrottle::Policy kPeerGuesses{20, 30, 900, 3600};

// Peer, account and mobile keys share one throttle; the prefixes keep them apart.
std::string PeerKey(const httplib::Request& req) { return "peer:" + req.remote_addr; }

// True (with the refusal written) while key or the request's peer is locked.
bool Locked(ServerContext& ctx, const std::string& key, const httplib::Request& req, httplib::Response& res) {
  // The peer is always checked, even for an unknown user with an empty key, and the longer wait
  // wins. Minutes round up: 61 s reads 2分钟, 59 s reads 59秒.
  const int64_t now = NowUnix();
  int64_t wait = ctx.guesses.LockedFor(PeerKey(req), now);
  if (!key.empty()) wait = std::max(wait, ctx.guesses.LockedFor(key, now));
  if (wait <= 0) return false;
  const std::string after = wait < 60 ? std::to_string(wait) + "秒" : std::to_string((wait + 59) / 60) + "分钟";
  SetEnvelope(res, kCodeTooManyAttempts, "尝试次数过多，请" + after + "后再试");
  return true;
}

// Every failure counts against the peer. The account or number key counts only when it is known.
void Wrong(ServerContext& ctx, const std::string& key, const httplib::Request& req) {
  const int64_t now = NowUnix();
  if (!key.empty()) ctx.guesses.Failed(key, kAccountGuesses, now);
  ctx.guesses.Failed(PeerKey(req), kPeerGuesses, now);
}

// Accepts exactly eleven ASCII digits starting with 1.
bool IsMobile(const std::string& m) {
  if (m.size() != 11 || m[0] != '1') return false;
  for (char c : m) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string LoginData(ServerContext& ctx, const SchoolAccount& a, const std::string& token) {
  const Profile p = LoadProfile(ctx, a);
  JsonOut j;
  // login_time is the time of this reply and is not read from storage.
  j.BeginObject()
      .Field("id", a.id)
      .Field("username", a.username)
      .Field("nickname", p.nickname)
      .Field("realname", p.realname)
      .Field("mobile", p.mobile)
      .Field("balance", a.balance)
      .Field("token", token)
      .Field("login_time", FormatTime(NowUnix()))
      .Field("avatar", PublicUrl(ctx, p.avatar))
      .EndObject();
  return j.Text();
}

std::string IssueCode(ServerContext& ctx, const std::string& mobile, const char* channel) {
  uint32_t r = 0;
  // The code is r mod 1000000, zero-padded to six digits, so r = 42 gives "000042". It is written
  // with attempts 0.
  RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r);
  char code[8];
  std::snprintf(code, sizeof code, "%06u", r % 1000000u);
  ctx.db.Exec("INSERT OR REPLACE INTO sms_codes(mobile, code, expires, attempts) VALUES(?1, ?2, ?3, 0)",
              {mobile, code, std::to_string(NowUnix() + kCodeLifetime)});
  std::fprintf(stderr, "%s code for %s: %s\n", channel, mobile.c_str(), code);
  std::fflush(stderr);
  return code;
}

void Login(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string username = req.get_param_value("username");
  const std::string password = req.get_param_value("password");
  if (username.empty() || password.empty()) return SetEnvelope(res, kCodeBadRequest, "请输入用户名和密码");
  const SchoolAccount* a = ctx.school.FindAccount(username);
  const std::string key = a == nullptr ? std::string() : "account:" + a->username;
  // The lock is checked before existence, so a locked peer gets the same refusal for real and
  // unknown usernames.
  if (Locked(ctx, key, req, res)) return;
  if (a == nullptr) {
    Wrong(ctx, key, req);
    return SetEnvelope(res, kCodeBadRequest, "用户不存在");
  }
  // An account without a password is refused without counting as a wrong guess.
  if (a->password_pbkdf2.empty()) return SetEnvelope(res, kCodeBadRequest, "该账号未设置密码，请使用验证码登录");
  if (!School::PasswordMatches(*a, password)) {
    Wrong(ctx, key, req);
    return SetEnvelope(res, kCodeBadRequest, "用户名或密码错误");
  }
  // Success resets only the account key, not the peer's count.
  ctx.guesses.Succeeded(key);
  SetEnvelope(res, kCodeOk, "登录成功", LoginData(ctx, *a, IssueToken(ctx, a->username)));
}

void SendCaptcha(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  if (req.get_param_value("type") != "login") return SetEnvelope(res, kCodeBadRequest, "参数错误");
  // The number arrives encrypted here. A value that does not decrypt gets the same reply as a
  // malformed number.
  const auto mobile = DecryptMobile(req.get_param_value("mobile"), ctx.aesKey);
  if (!mobile || !IsMobile(*mobile)) return SetEnvelope(res, kCodeBadRequest, "手机号格式错误");
  if (ctx.school.FindByMobile(*mobile) == nullptr) return SetEnvelope(res, kCodeBadRequest, "该手机号未注册");
  IssueCode(ctx, *mobile, "sms");
  SetEnvelope(res, kCodeOk, "发送成功");
}

void SmsLogin(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string mobile = req.get_param_value("mobile");
  const std::string code = req.get_param_value("code");
  // Unlike SendCaptcha, the number is taken as sent, without decryption.
  if (mobile.empty() || code.empty()) return SetEnvelope(res, kCodeBadRequest, "请输入手机号和验证码");
  // Counted per number rather than per code, so asking for a new code does not buy new tries.
  const std::string key = "mobile:" + mobile;
  if (Locked(ctx, key, req, res)) return;
  std::vector<ServerDb::Row> rows;
  ctx.db.Exec("SELECT code, expires, attempts FROM sms_codes WHERE mobile=?1", {mobile}, &rows);
  if (rows.empty()) return SetEnvelope(res, kCodeBadRequest, "请先获取验证码");
  // Missing fields read as "0", so a row without expires counts as expired. A row with five
  // attempts is deleted even if the code is still in time.
  if (std::stoll(rows[0][1].value_or("0")) <= NowUnix() || std::stoi(rows[0][2].value_or("0")) >= kMaxCodeAttempts) {
    ctx.db.Exec("DELETE FROM sms_codes WHERE mobile=?1", {mobile});
    return SetEnvelope(res, kCodeBadRequest, "验证码已失效，请重新获取");
  }
  if (rows[0][0].value_or("") != code) {
    // A wrong code raises both the row's attempt count and the throttle counts.
    ctx.db.Exec("UPDATE sms_codes SET attempts=attempts+1 WHERE mobile=?1", {mobile});
    Wrong(ctx, key, req);
    return SetEnvelope(res, kCodeBadRequest, "验证码错误");
  }
  // The row is deleted before the account lookup, so each code works once, even if the account has
  // since gone.
  ctx.db.Exec("DELETE FROM sms_codes WHERE mobile=?1", {mobile});
  ctx.guesses.Succeeded(key);
  const SchoolAccount* a = ctx.school.FindByMobile(mobile);
  if (a == nullptr) return SetEnvelope(res, kCodeBadRequest, "该手机号未注册");
  SetEnvelope(res, kCodeOk, "登录成功", LoginData(ctx, *a, IssueToken(ctx, a->username)));
}

void VoiceCode(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string mobile = req.get_param_value("mobile");
  if (!IsMobile(mobile)) return SetEnvelope(res, kCodeBadRequest, "手机号格式错误");
  if (ctx.school.FindByMobile(mobile) == nullptr) return SetEnvelope(res, kCodeBadRequest, "该手机号未注册");
  // It uses the same table as SMS codes, so a voice code logs in through SmsLogin and replaces any
  // pending SMS code.
  IssueCode(ctx, mobile, "voice");
  SetEnvelope(res, kCodeOk, "语音验证码已发送，请注意接听");
}

void PcStatistics(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.get_param_value("computer_name");
  const std::string version = req.get_param_value("sys_ver");
  const std::string machine = req.get_param_value("machine_id");
  // Caps are in bytes; empty values are accepted.
  if (name.size() > 500 || version.size() > 100 || machine.size() > 100) {
    return SetEnvelope(res, kCodeBadRequest, "参数错误");
  }
  ctx.db.Exec("INSERT INTO pcstatistics(computer_name, sys_ver, machine_id, at) VALUES(?1, ?2, ?3, ?4)",
              {name, version, machine, std::to_string(NowUnix())});
  SetEnvelope(res, kCodeOk, "success");
}

void RegisterAccountRoutes(httplib::Server& server, ServerContext& ctx) {
  // Every route is a form POST capped at kFormBodyCap, with the shared context bound in.
  PostForm(server, "/api/login", kFormBodyCap, WithContext(ctx, &Login));
  PostForm(server, "/api/sms/sendCaptcha2", kFormBodyCap, WithContext(ctx, &SendCaptcha));
  PostForm(server, "/api/login/smslogin", kFormBodyCap, WithContext(ctx, &SmsLogin));
  PostForm(server, "/api/sms/sendCallByTts", kFormBodyCap, WithContext(ctx, &VoiceCode));
  PostForm(server, "/api/login/pcstatistics", kFormBodyCap, WithContext(ctx, &PcStatistics));
}

// The namespace-scope initialiser registers the module during static initialisation; the flag
// itself is never read.
const bool registered = RegisterRouteModule("account", &RegisterAccountRoutes);

}  // namespace
