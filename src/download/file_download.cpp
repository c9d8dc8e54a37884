// File downloads over libcurl: a fresh easy handle per transfer, the shared
// transport options, a resume offset taken from the local file, and a progress
// callback that watches the registry for a pause or a removal.
#include "download/file_download.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "api/http_client.h"
#include "download/download_registry.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "storage/thread_pool.h"
#include "win/message.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kOpenRetryPause = 200ms;
constexpr auto kOpenRetryLimit = 10s;
constexpr size_t kFileBuffer = 1 << 20;

struct Transfer {
  DownloadRecord* item = nullptr;
  CURL* curl = nullptr;
  FILE* file = nullptr;
  bool statusChecked = false;
  bool refused = false;        // the server answered with something that is not the file
  int lastPercent = -1;
  std::string contentRange;  // of the last response
};

bool IsTracked(int kind) { return kind == DT_VIDEO || kind == DT_DOCUMENT; }

bool IsHttp(CURL* curl) {
  const char* scheme = nullptr;
  curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme);
  if (!scheme) return false;
  const std::string s = scheme;
  return s == "HTTP" || s == "HTTPS" || s == "http" || s == "https";
}

// Only the file itself is written: a 200 or 206 answer. An error page would end
// up inside the file and corrupt what is already there.
bool AcceptsBody(Transfer& t) {
  if (t.statusChecked) return !t.refused;
  t.statusChecked = true;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  t.refused = IsHttp(t.curl) && status != 200 && status != 206;
  if (t.refused) LogError("Download " + t.item->url + " http status:" + std::to_string(status));
  return !t.refused;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  if (!AcceptsBody(t)) return 0;  // ends the transfer with a write error
  return std::fwrite(data, size, count, t.file) * size;
}

size_t KeepContentRange(char* data, size_t size, size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) t.contentRange.clear();  // a new response (after a redirect)
  constexpr std::string_view kName = "content-range:";
  if (line.size() > kName.size()) {
    std::string head(line.substr(0, kName.size()));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head == kName) {
      std::string value(line.substr(kName.size()));
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
      t.contentRange = value;
    }
  }
  return size * count;
}

// "bytes */N" of a 416 answer: the server's file has N bytes and the local file
// already holds them all.
bool AlreadyComplete(const Transfer& t, uint64_t have) {
  return have > 0 && t.contentRange == "bytes */" + std::to_string(have);
}

int Progress(void* userdata, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(userdata);
  DownloadRecord& item = *t.item;
  if (total == 0) return 0;  // size not announced yet
  if (!IsTracked(item.kind)) return 0;
  DownloadRecord entry;
  if (!DownloadRegistry::Get().FindRecord(item.classId, item.itemId, entry, item.kind)) {
    item.state = DS_CANCELLED;
    return 1;
  }
  if (entry.state == DS_PAUSED) return 1;
  item = entry;
  item.state = DS_DOWNLOADING;
  const double have = static_cast<double>(item.kind == DT_DOCUMENT ? entry.downloaded * 1024 : entry.downloaded);
  const int percent = static_cast<int>((have + static_cast<double>(now)) * 100.0 /
                                       (have + static_cast<double>(total)));
  // One message per step of the percentage: the callback runs many times a second.
  if (percent != t.lastPercent) {
    t.lastPercent = percent;
    win::PostMessage(item.window, WM_DOWNLOAD_PROGRESS, static_cast<win::WPARAM>(percent), 0,
                     win::MakePayload(item));
  }
  return 0;
}

// Opens the local file for appending, retrying while it is held or missing its
// folder, for a bounded time.
FILE* OpenForAppend(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kOpenRetryLimit;
  for (;;) {
    if (FILE* f = std::fopen(path.c_str(), "ab+")) return f;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(kOpenRetryPause);
  }
}

void PostResult(const DownloadRecord& item, int result) {
  win::PostMessage(item.window, WM_DOWNLOAD_RESULT, static_cast<win::WPARAM>(result), 0, win::MakePayload(item));
}

}  // namespace

int Download(DownloadRecord& item) {
  const uint64_t have = GetFileSizeOf(item.folder);
  FILE* file = OpenForAppend(item.folder);
  if (!file) {
    LogError(item.url + " curl ret:" + std::to_string(CURLE_WRITE_ERROR) + " cannot open " + item.folder);
    return CURLE_WRITE_ERROR;
  }
  std::setvbuf(file, nullptr, _IOFBF, kFileBuffer);
  CURL* curl = curl_easy_init();
  if (!curl) {
    std::fclose(file);
    return CURLE_FAILED_INIT;
  }
  Transfer t;
  t.item = &item;
  t.curl = curl;
  t.file = file;
  curl_easy_setopt(curl, CURLOPT_URL, item.url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &KeepContentRange);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  ApplyTransportOptions(curl);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(have));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);

  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK || rc == CURLE_WRITE_ERROR) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 416 && AlreadyComplete(t, have)) {
      rc = CURLE_OK;  // a complete file asked for "the rest": nothing is left to fetch
    } else if (rc == CURLE_OK && IsHttp(curl) && status != 200 && status != 206) {
      // An error answer without a body is still not the file.
      LogError("Download " + item.url + " http status:" + std::to_string(status));
      rc = CURLE_HTTP_RETURNED_ERROR;
    }
  }
  curl_easy_cleanup(curl);
  if (std::fclose(file) != 0 && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;  // buffered bytes did not fit
  if (rc != CURLE_OK) LogError(item.url + " curl ret:" + std::to_string(rc));
  return rc;
}

void DownloadFile(DownloadRecord item) {
  // The registry holds the live state: a record paused or removed while queued is skipped.
  if (item.state != DS_WAITING) return;
  if (IsTracked(item.kind)) {
    DownloadRecord entry;
    if (!DownloadRegistry::Get().FindRecord(item.classId, item.itemId, entry, item.kind)) return;
    if (entry.state != DS_WAITING) return;
  }
  const int rc = Download(item);
  if (rc == CURLE_OK) {
    PostResult(item, 0);
    return;
  }
  LogNormal("DownloadFile " + item.url + " return code:" + std::to_string(rc));
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    DownloadRecord entry;
    if (IsTracked(item.kind) && DownloadRegistry::Get().FindRecord(item.classId, item.itemId, entry, item.kind))
      item = entry;
    else
      item.state = DS_CANCELLED;
    PostResult(item, 3);
    return;
  }
  // A broken avatar would otherwise be shown from the cache for good.
  if (item.kind == DT_AVATAR) std::remove(item.folder.c_str());
  PostResult(item, 1);
}

bool AddDownloadTask(const DownloadRecord& item) {
  return ThreadPool::QueueTask([item] { DownloadFile(item); });
}
