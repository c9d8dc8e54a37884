// Profile rows are written whole, so a row always holds a complete profile.
#include "profile_store.h"

#include "school.h"
#include "server_context.h"
#include "server_db.h"

Profile LoadProfile(ServerContext& ctx, const SchoolAccount& account) {
  // The account's fixture values are the default profile.
  Profile p{account.nickname, account.realname, account.qq, account.address_id, account.address, account.mobile,
            account.avatar};
  std::vector<ServerDb::Row> rows;
  ctx.db.Exec("SELECT nickname, realname, qq, address_id, address, mobile, avatar FROM profiles WHERE username=?1",
              {account.username}, &rows);
  // A stored row replaces all seven fields at once, with NULL columns read as empty strings.
  if (!rows.empty()) {
    const auto& r = rows[0];
    p = Profile{r[0].value_or(""), r[1].value_or(""), r[2].value_or(""), r[3].value_or(""),
                r[4].value_or(""), r[5].value_or(""), r[6].value_or("")};
  }
  return p;
}

bool SaveProfile(ServerContext& ctx, const SchoolAccount& account, const Profile& p) {
  // username is the profiles table's primary key, so this replaces the whole earlier row instead
  // of merging into it.
  return ctx.db.Exec(
      "INSERT OR REPLACE INTO profiles(username, nickname, realname, qq, address_id, address, mobile, avatar) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      {account.username, p.nickname, p.realname, p.qq, p.address_id, p.address, p.mobile, p.avatar});
}

std::string PublicUrl(const ServerContext& ctx, const std::string& pathOrUrl) {
  // "/files/avatar/x.png" becomes baseUrl followed by that path; empty strings and full URLs come
  // back unchanged.
  if (!pathOrUrl.empty() && pathOrUrl[0] == '/') return ctx.baseUrl + pathOrUrl;
  return pathOrUrl;
}
