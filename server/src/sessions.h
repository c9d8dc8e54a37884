// Login tokens of the demo school, kept in the database with an expiry.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

struct ServerContext;
struct SchoolAccount;

// A fresh random token for username, valid for the context's token lifetime.
std::string IssueToken(ServerContext& ctx, const std::string& username);
// The account behind the request's "token" parameter. When there is none (missing,
// unknown or expired token, or an account no longer in the school) the envelope with
// code 401 has been written to res and null is returned.
const SchoolAccount* RequireLogin(ServerContext& ctx, const httplib::Request& req, httplib::Response& res);
// Seconds since the epoch.
int64_t NowUnix();
// "2026-12-16 08:00:00" in UTC.
std::string FormatTime(int64_t unixSeconds);
