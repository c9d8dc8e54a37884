// libcurl helpers of the VOD layer: TLS verification always on, with an optional
// extra CA bundle. Any thread.
#pragma once

#include <cstddef>
#include <string>

typedef void CURL;

namespace vod {

// The shared transport policy (net/transport.h) with the CA file when given, and
// no redirects.
void ApplyTransport(CURL* curl, const std::string& caFile);

struct HttpReply {
  long status = 0;        // HTTP status, 0 when no answer
  std::string body;
  std::string error;      // transport error text when status is 0
};

// GET into memory, at most maxBytes of body (more is an error).
HttpReply HttpGet(const std::string& url, const std::string& caFile, std::size_t maxBytes,
                  const std::string& extraHeader = {});

// Resolves a reference against a base URL. Empty when either is malformed or the
// result is not http(s).
std::string ResolveUrl(const std::string& base, const std::string& reference);

// Percent-encodes a query value.
std::string EscapeQueryValue(const std::string& value);

}  // namespace vod
