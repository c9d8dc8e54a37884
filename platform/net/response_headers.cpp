// Header collection for downloads.
#include "net/response_headers.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace net {

namespace {

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  // Returning the full byte count tells libcurl the line was consumed; any other value would abort
  // the transfer.
  static_cast<ResponseHeaders*>(user)->OnHeaderLine(data, size * count);
  return size * count;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool NameIs(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != lower[i]) return false;
  return true;
}

}  // namespace

void ResponseHeaders::Attach(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
  // libcurl passes this pointer back on every header, so the object must outlive the transfer.
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
}

void ResponseHeaders::OnHeaderLine(const char* data, std::size_t n) {
  // Each line arrives with its CRLF, which Trim strips; the blank line that ends the headers
  // becomes empty.
  const std::string_view line = Trim(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim one): forget the previous one.
    *this = ResponseHeaders{};
    const size_t sp = line.find(' ');
    // For "HTTP/1.1 206 Partial Content", strtol reads "206 Partial Content" and stops at the
    // space, giving 206; without a space the status keeps its default.
    if (sp != std::string_view::npos) status = std::strtol(std::string(line.substr(sp + 1)).c_str(), nullptr, 10);
    return;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = Trim(line.substr(0, colon));
  const std::string value(Trim(line.substr(colon + 1)));
  if (NameIs(name, "content-length")) {
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    // The whole value must be a non-negative number: "12abc" or "-5" gives -1.
    contentLength = (end != value.c_str() && *end == '\0' && v >= 0) ? v : -1;
  } else if (NameIs(name, "content-range")) {
    // Kept raw, for ParseContentRange; a repeated header keeps its last value, as with the other
    // fields.
    contentRange = value;
  } else if (NameIs(name, "content-type")) {
    contentType = value;
  } else if (NameIs(name, "etag")) {
    etag = value;
  } else if (NameIs(name, "last-modified")) {
    lastModified = value;
  }
}

}  // namespace net
