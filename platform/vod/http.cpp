// libcurl helpers of the VOD layer, over the client's shared transport policy.
#include "vod/http.h"

#include <curl/curl.h>

#include <memory>

#include "net/transport.h"

namespace vod {

namespace {

// These deleters release libcurl handles and header lists on every return path of the functions
// below.
struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Write target for HttpGet: the body string, the byte cap, and a flag that is read after the
// transfer.
struct MemorySink {
  std::string* body;
  std::size_t maxBytes;
  bool overflow = false;
};

size_t WriteToMemory(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  size_t n = size * count;
  // Returning fewer bytes than offered makes libcurl abort with a write error. The flag lets
  // HttpGet report the size limit instead of that error; nothing of the block that overflows is
  // appended.
  if (sink->body->size() + n > sink->maxBytes) {
    sink->overflow = true;
    return 0;
  }
  sink->body->append(data, n);
  return n;
}

}  // namespace

void ApplyTransport(CURL* curl, const std::string& caFile) {
  net::TransportPolicy policy;
  policy.caFile = caFile;
  net::ApplyTransportPolicy(curl, policy);
  // Redirects are off, so a 3xx comes back as its own status rather than being followed.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
}

HttpReply HttpGet(const std::string& url, const std::string& caFile, std::size_t maxBytes,
                  const std::string& extraHeader) {
  net::EnsureCurlGlobalInit();
  HttpReply reply;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  std::unique_ptr<curl_slist, SlistFree> headers;
  // A single extra header line. Its list is owned by this scope, so it lives until perform
  // returns.
  if (!extraHeader.empty()) headers.reset(curl_slist_append(nullptr, extraHeader.c_str()));
  MemorySink sink{&reply.body, maxBytes};
  ApplyTransport(curl.get(), caFile);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &WriteToMemory);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  if (headers) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  CURLcode rc = curl_easy_perform(curl.get());
  // Overflow is tested before rc, because the aborted write also makes rc an error.
  if (sink.overflow) {
    reply.error = "reply larger than " + std::to_string(maxBytes) + " bytes";
    // The body is cleared on every error, so a partial body is never returned.
    reply.body.clear();
    return reply;
  }
  if (rc != CURLE_OK) {
    reply.error = curl_easy_strerror(rc);
    reply.body.clear();
    return reply;
  }
  // The status is read only after a successful transfer; otherwise it stays 0, which the callers
  // treat as unreachable.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  if (!u) return {};
  if (curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return {};
  // Setting a relative URL on a handle with a full one resolves it against it.
  if (curl_url_set(u.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK) return {};
  char* scheme = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return {};
  std::string s = scheme;
  curl_free(scheme);
  if (s != "http" && s != "https") return {};
  char* full = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) return {};
  std::string out = full;
  curl_free(full);
  return out;
}

std::string EscapeQueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Iterating as unsigned char keeps c >> 4 within 0..15 for bytes above 127.
  for (unsigned char c : value) {
    // The unreserved set passes through unchanged; every other byte becomes %XX: "a b" becomes
    // "a%20b", and '/' becomes "%2F".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace vod
