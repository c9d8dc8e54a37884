// Signed, expiring addresses of paid files. The token "<expires>.<signature>" is the path
// segment before the file name:
//   /files/handouts/1010101.pdf  ->  /files/handouts/1767225600.9f3c.../1010101.pdf
// The signature (HMAC-SHA-256 under a server secret, 128 bits shown) covers the expiry
// and the scope: the file's path, or for lesson media the lesson's folder, so the
// segments and key a playlist names relatively resolve to signed addresses as well.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

struct ServerContext;

std::string SignPath(const std::string& path, int64_t expires, const std::string& secret);
// The path without its token when the token is sound for it and not expired at now.
std::optional<std::string> VerifySignedPath(const std::string& path, int64_t now, const std::string& secret);
// The path with a token-shaped segment taken out, unchecked (faults match on this).
std::string UnsignedPath(const std::string& path);
// The expiry handed out at now for a lifetime of ttl seconds: rounded up to an eighth of
// ttl, so replies within that span hand out the same address.
int64_t UrlExpiry(int64_t now, int64_t ttl);

// The absolute signed address of path on this server, valid for the context's lifetime.
std::string SignedUrl(const ServerContext& ctx, const std::string& path);
// False with 403 written to res unless the request's path carries a sound token.
bool RequireSignedPath(const ServerContext& ctx, const httplib::Request& req, httplib::Response& res);
