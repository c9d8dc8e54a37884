// Range handling follows RFC 9110: one range is answered, anything else gets the whole
// body; If-Range compares a strong ETag or the exact Last-Modified date.
#include "file_response.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>

namespace {

// The largest piece read per call for a body of fixed length.
constexpr size_t kBlock = 64 * 1024;

// The whole text must be decimal digits that fit in uint64_t, so overflow or a trailing character
// fails.
bool ParseNumber(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  // Strips spaces and tabs from both ends. A string of only those becomes empty.
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool IfRangeMatches(const std::string& ifRange, const std::string& etag, const std::string& lastModified) {
  const std::string v = Trim(ifRange);
  // With no If-Range, the range applies.
  if (v.empty()) return true;
  if (v.rfind("W/", 0) == 0) return false;  // weak validators never match
  // A quoted value must equal the ETag byte for byte. Anything else is taken as a date and must
  // equal the Last-Modified text exactly.
  if (v[0] == '"') return v == etag;
  return v == lastModified;
}

}  // namespace

std::string HttpDate(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // The time is formatted in UTC: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
  gmtime_r(&t, &tm);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string MakeEtag(const std::string& parts) {
  // FNV-1a 64 over the parts, printed as 16 hex digits in quotes, which makes a strong ETag.
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : parts) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
  return buf;
}

RangeAnswer ResolveRange(const std::string& range, const std::string& ifRange, const std::string& etag,
                         const std::string& lastModified, uint64_t size, ByteRange& out) {
  const std::string r = Trim(range);
  // Only the "bytes=" or "Bytes=" unit is honoured, and any other header gets the whole body.
  if (r.size() < 6 || (r.compare(0, 6, "bytes=") != 0 && r.compare(0, 6, "Bytes=") != 0)) return RangeAnswer::kWhole;
  const std::string spec = Trim(r.substr(6));
  // A list of ranges is answered with the whole body.
  if (spec.find(',') != std::string::npos) return RangeAnswer::kWhole;
  const size_t dash = spec.find('-');
  if (dash == std::string::npos) return RangeAnswer::kWhole;
  const std::string a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
  uint64_t first = 0, last = 0;
  // With size 1000, "bytes=-200" gives 800-999, and "-5000" gives 0-999.
  if (a.empty()) {  // suffix: the last b bytes
    uint64_t n = 0;
    if (!ParseNumber(b, n)) return RangeAnswer::kWhole;
    // If-Range is checked only after the syntax passes, so a stale validator yields the whole
    // body, never 416.
    if (!IfRangeMatches(ifRange, etag, lastModified)) return RangeAnswer::kWhole;
    // "-0", or any suffix on an empty file, can't be satisfied.
    if (n == 0 || size == 0) return RangeAnswer::kUnsatisfiable;
    first = n >= size ? 0 : size - n;
    last = size - 1;
  } else {
    if (!ParseNumber(a, first)) return RangeAnswer::kWhole;
    if (b.empty()) {
      // An open end such as "500-" runs to the last byte once clamped below.
      last = UINT64_MAX;
    } else if (!ParseNumber(b, last) || last < first) {
      return RangeAnswer::kWhole;
    }
    if (!IfRangeMatches(ifRange, etag, lastModified)) return RangeAnswer::kWhole;
    if (first >= size) return RangeAnswer::kUnsatisfiable;
    // With size 1000, "900-2000" is clamped to 900-999.
    last = std::min(last, size - 1);
  }
  out = {first, last};
  return RangeAnswer::kPartial;
}

void ServeFileBody(const httplib::Request& req, httplib::Response& res, FileBody body) {
  // The range is answered here; the library must not apply it a second time (it
  // would cut the already cut body again). The request object itself is not const.
  const std::string range = req.get_header_value("Range");
  // Clears the library's parsed ranges so the already cut body is not cut again.
  const_cast<httplib::Request&>(req).ranges.clear();

  const std::string modified = HttpDate(body.modified);
  res.set_header("ETag", body.etag);
  res.set_header("Last-Modified", modified);
  res.set_header("Accept-Ranges", "bytes");

  // The default span is the whole file. For size 0 it reads 0..0, but an empty body returns before
  // the span is used.
  ByteRange span{0, body.size == 0 ? 0 : body.size - 1};
  RangeAnswer answer = RangeAnswer::kWhole;
  if (!range.empty()) answer = ResolveRange(range, req.get_header_value("If-Range"), body.etag, modified, body.size, span);
  if (answer == RangeAnswer::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(body.size));
    res.set_content("", body.contentType.c_str());
    return;
  }
  if (answer == RangeAnswer::kPartial) {
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(span.first) + "-" + std::to_string(span.last) + "/" +
                                        std::to_string(body.size));
  } else {
    res.status = 200;
  }
  if (body.size == 0) {
    res.set_content("", body.contentType.c_str());
    return;
  }
  const uint64_t first = span.first;
  const uint64_t length = span.last - span.first + 1;
  // The reader sits behind a shared pointer so every copy of the provider lambda uses one
  // function.
  auto read = std::make_shared<std::function<bool(uint64_t, size_t, char*)>>(std::move(body.read));
  if (body.chunked) {
    // A chunked reply reads 16 KiB blocks and signals done once offset reaches the span length.
    res.set_chunked_content_provider(body.contentType, [read, first, length](size_t offset, httplib::DataSink& sink) {
      if (offset >= length) {
        sink.done();
        return true;
      }
      std::string block(static_cast<size_t>(std::min<uint64_t>(16 * 1024, length - offset)), '\0');
      if (!(*read)(first + offset, block.size(), block.data())) return false;
      return sink.write(block.data(), block.size());
    });
    return;
  }
  // The library asks for successive offsets within length, and each call reads up to 64 KiB
  // starting at first + offset.
  res.set_content_provider(static_cast<size_t>(length), body.contentType,
                           [read, first](size_t offset, size_t want, httplib::DataSink& sink) {
                             std::string block(std::min(want, kBlock), '\0');
                             // A failed read returns false, which ends the reply.
                             if (block.empty() || !(*read)(first + offset, block.size(), block.data())) return false;
                             return sink.write(block.data(), block.size());
                           });
}

bool ServeDiskFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                   const std::string& contentType) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The descriptor closes when the last copy of the reader is released, and on the early return
  // below.
  auto file = std::shared_ptr<int>(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  struct stat st {};
  // A directory or other non-regular file gives false, as a failed open does.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FileBody body;
  body.size = static_cast<uint64_t>(st.st_size);
  body.modified = st.st_mtim.tv_sec;
  // The ETag mixes inode, size and nanosecond modification time, so replacing or touching the file
  // changes it.
  body.etag = MakeEtag(std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  body.contentType = contentType;
  body.read = [file](uint64_t offset, size_t length, char* out) {
    size_t done = 0;
    while (done < length) {
      const ssize_t got = ::pread(*file, out + done, length - done, static_cast<off_t>(offset + done));
      if (got <= 0) return false;  // shrunk or failed: end the reply rather than loop
      done += static_cast<size_t>(got);
    }
    return true;
  };
  ServeFileBody(req, res, std::move(body));
  return true;
}
