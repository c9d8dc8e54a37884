// Play authorisations: opaque tokens that bind a video id to an expiry time, signed
// with HMAC-SHA-256 under a server secret. Thread-safe free functions.
#pragma once

#include <cstdint>
#include <string>

std::string IssuePlayAuth(const std::string& vid, int64_t expiresAtUnix, const std::string& secret);
// True when token was issued under secret for vid and has not expired at nowUnix.
bool CheckPlayAuth(const std::string& token, const std::string& vid, int64_t nowUnix, const std::string& secret);
