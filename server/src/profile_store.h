// An account's profile: the fixture's values overlaid by what the student changed.
#pragma once

#include <string>

struct ServerContext;
struct SchoolAccount;

struct Profile {
  std::string nickname, realname, qq, address_id, address, mobile, avatar;
};

Profile LoadProfile(ServerContext& ctx, const SchoolAccount& account);
bool SaveProfile(ServerContext& ctx, const SchoolAccount& account, const Profile& profile);
// A stored path ("/files/...") made absolute on this server; full URLs stay as they are.
std::string PublicUrl(const ServerContext& ctx, const std::string& pathOrUrl);
