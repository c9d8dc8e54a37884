// File replies of the demo school: validators (ETag, Last-Modified), If-Range and
// single byte ranges, answered here rather than by the HTTP library so that streamed
// bodies get the same handling and ranges past the end get 416.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>

struct FileBody {
  uint64_t size = 0;
  std::string etag;       // strong validator, quoted: "\"...\""
  int64_t modified = 0;   // Last-Modified, seconds since the epoch
  std::string contentType;
  bool chunked = false;   // sent without Content-Length (ranges included)
  // Copies length bytes starting at offset into out; false ends the reply.
  std::function<bool(uint64_t offset, size_t length, char* out)> read;
};

struct ByteRange {
  uint64_t first = 0, last = 0;  // inclusive
};

enum class RangeAnswer { kWhole, kPartial, kUnsatisfiable };

// What a request with these Range and If-Range values gets for a body of `size` bytes
// with the given validators. Malformed, multiple or stale (If-Range mismatch) ranges
// get the whole body; a range starting at or after the end is unsatisfiable.
RangeAnswer ResolveRange(const std::string& range, const std::string& ifRange, const std::string& etag,
                         const std::string& lastModified, uint64_t size, ByteRange& out);

// "Wed, 16 Dec 2026 08:00:00 GMT"
std::string HttpDate(int64_t unixSeconds);
// A quoted strong validator made from the given parts.
std::string MakeEtag(const std::string& parts);

// Answers req with body: 200, 206 or 416, always with the validators.
void ServeFileBody(const httplib::Request& req, httplib::Response& res, FileBody body);
// Serves the regular file at path; false (nothing written) when it cannot be opened.
bool ServeDiskFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                   const std::string& contentType);
