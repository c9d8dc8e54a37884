// Tokens are 128 random bits in hex; an expired token is answered with its own message
// so a client can tell it from a missing one.
#include "sessions.h"

#include <openssl/rand.h>

#include <chrono>
#include <ctime>

#include "envelope.h"
#include "school.h"
#include "server_context.h"
#include "server_db.h"

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Converts in UTC through gmtime_r; the 32-byte buffer holds the 19 characters of "YYYY-MM-DD
// HH:MM:SS" plus the terminator.
std::string FormatTime(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Each of the 16 random bytes becomes two lowercase hex digits, high nibble first (byte 0x3c gives
// "3c"), so a token is 32 characters. The expiry is stored as decimal text of now plus the
// context's lifetime.
std::string IssueToken(ServerContext& ctx, const std::string& username) {
  unsigned char raw[16];
  RAND_bytes(raw, sizeof raw);
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char c : raw) {
    token += hex[c >> 4];
    token += hex[c & 15];
  }
  ctx.db.Exec("INSERT INTO tokens(token, username, expires) VALUES(?1, ?2, ?3)",
              {token, username, std::to_string(NowUnix() + ctx.tokenTtlSeconds)});
  return token;
}

const SchoolAccount* RequireLogin(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string token = req.get_param_value("token");
  if (token.empty()) {
    SetEnvelope(res, kCodeTokenExpired, "请先登录");
    return nullptr;
  }
  std::vector<ServerDb::Row> rows;
  ctx.db.Exec("SELECT username, expires FROM tokens WHERE token=?1", {token}, &rows);
  // An unknown token and a row with a null column get the same generic message.
  if (rows.empty() || !rows[0][0] || !rows[0][1]) {
    SetEnvelope(res, kCodeTokenExpired, "登录信息无效，请重新登录");
    return nullptr;
  }
  // A token whose expiry equals the current second already counts as expired. It gets
  // kMsgTokenExpired instead of the generic message, so a client can tell the two apart.
  if (std::stoll(*rows[0][1]) <= NowUnix()) {
    SetEnvelope(res, kCodeTokenExpired, kMsgTokenExpired);
    return nullptr;
  }
  // The username stored with the token is looked up afresh on each call. The envelope is written
  // only when the account is gone; otherwise the pointer is returned and res is left alone.
  const SchoolAccount* account = ctx.school.FindAccount(*rows[0][0]);
  if (account == nullptr) SetEnvelope(res, kCodeTokenExpired, "登录信息无效，请重新登录");
  return account;
}
