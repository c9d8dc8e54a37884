// libcurl transfers of the API client over the shared transport policy. The HTTP
// status is never looked at: an error page is a completed transfer whose body the
// JSON reader then rejects.
#include "api/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "net/transport.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

// Used by Post and Get; UploadFile passes 0 instead.
constexpr long kConnectTimeoutSeconds = 30;

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// Returning a count different from size*count makes libcurl abort the transfer with a write error.
size_t AppendToReply(char* block, size_t size, size_t count, void* userdata) {
  auto* reply = static_cast<std::string*>(userdata);
  if (block == nullptr || reply == nullptr) return static_cast<size_t>(-1);
  reply->append(block, size * count);
  return size * count;
}

// Only header and body traffic is printed; informational text and TLS data are dropped by
// returning early.
int TraceToStdout(CURL*, curl_infotype type, char* data, size_t size, void*) {
  const char* prefix = nullptr;
  switch (type) {
    case CURLINFO_HEADER_IN: prefix = "[HEADER_IN]"; break;
    case CURLINFO_HEADER_OUT: prefix = "[HEADER_OUT]"; break;
    case CURLINFO_DATA_IN: prefix = "[DATA_IN]"; break;
    case CURLINFO_DATA_OUT: prefix = "[DATA_OUT]"; break;
    default: return 0;
  }
  std::printf("%s%.*s\n", prefix, static_cast<int>(size), data);
  return 0;
}

// reply must outlive curl_easy_perform, since libcurl keeps only its address.
void SetReplyTarget(CURL* h, std::string& reply) {
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendToReply);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
}

void SetTrace(CURL* h, bool verbose) {
  if (!verbose) return;
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &TraceToStdout);
}

// Every failed transfer, whatever the operation, logs the redacted URL with the numeric CURLcode.
bool Finish(CURL* h, const std::string& url) {
  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK) return true;
  LogError(RedactUrl(url) + " curl ret:" + std::to_string(static_cast<int>(rc)));
  return false;
}

}  // namespace

std::string RedactUrl(const std::string& url) {
  const size_t query = url.find('?');
  if (query == std::string::npos) return url;
  std::string out = url.substr(0, query);
  size_t pos = query;
  while (pos < url.size()) {
    const size_t end = std::min(url.find('&', pos + 1), url.size());
    const std::string part = url.substr(pos, end - pos);  // "?name=value" or "&name=value"
    // substr(0, 7) keeps the separator and "token=" and drops the whole value.
    out += part.compare(1, 6, "token=") == 0 ? part.substr(0, 7) + "***" : part;
    pos = end;
  }
  return out;
}

void ApplyTransportOptions(void* curlEasyHandle, long connectTimeoutSeconds) {
  net::TransportPolicy policy;
  policy.caFile = GetSettings().caFile;
  policy.connectTimeoutSeconds = connectTimeoutSeconds;
  net::ApplyTransportPolicy(static_cast<CURL*>(curlEasyHandle), policy);
}

HttpClient::HttpClient() { net::EnsureCurlGlobalInit(); }

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

// body is passed to CURLOPT_POSTFIELDS, which libcurl does not copy, so it must stay alive until
// perform returns; the header list is declared after the handle and so is freed before it.
bool HttpClient::Post(const std::string& url, const std::string& body, std::string& reply) {
  EasyHandle h(curl_easy_init());
  if (!h) return false;
  std::unique_ptr<curl_slist, SlistDeleter> headers(
      curl_slist_append(nullptr, "Content-Type:application/x-www-form-urlencoded"));
  SetTrace(h.get(), verbose);
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.c_str());
  SetReplyTarget(h.get(), reply);
  ApplyTransportOptions(h.get(), kConnectTimeoutSeconds);
  return Finish(h.get(), url);
}

bool HttpClient::Get(const std::string& url, std::string& reply) {
  EasyHandle h(curl_easy_init());
  if (!h) return false;
  SetTrace(h.get(), verbose);
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  SetReplyTarget(h.get(), reply);
  ApplyTransportOptions(h.get(), kConnectTimeoutSeconds);
  return Finish(h.get(), url);
}

bool HttpClient::UploadFile(const std::string& url, const std::string& path, std::string& reply) {
  EasyHandle h(curl_easy_init());
  if (!h) return false;
  std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(h.get()));
  curl_mimepart* part = curl_mime_addpart(form.get());
  curl_mime_name(part, "file");
  // Sets the part's file name to the base name of path; a missing file fails the
  // transfer when libcurl reads it.
  curl_mime_filedata(part, path.c_str());
  curl_mime_type(part, "multipart/form-data");
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_MIMEPOST, form.get());
  SetReplyTarget(h.get(), reply);
  // 0 leaves libcurl's own default connect time-out in place.
  ApplyTransportOptions(h.get(), 0);  // the upload sets no connect time-out
  return Finish(h.get(), url);
}
