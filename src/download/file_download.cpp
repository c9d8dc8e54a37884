// File downloads over libcurl: a fresh easy handle per transfer, the shared
// transport policy, resume handling by the shared resume session (continue, restart
// or refuse), a check of the result against the record, and a progress callback
// that watches the registry for a pause or a removal.
#include "download/file_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "api/http_client.h"
#include "download/download_registry.h"
#include "net/resume_session.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "storage/thread_pool.h"
#include "win/message.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kOpenRetryPause = 200ms;
constexpr auto kOpenRetryLimit = 10s;
constexpr size_t kFileBuffer = 1 << 20;
constexpr long kConnectTimeoutSeconds = 30;

struct Transfer {
  DownloadRecord* item = nullptr;
  FILE* file = nullptr;
  net::ResumeSession* session = nullptr;
  bool started = false;
  bool truncateFailed = false;
  int lastPercent = -1;
};

bool IsTracked(int kind) { return kind == DT_VIDEO || kind == DT_DOCUMENT; }

// Handouts and pictures are binary files; a handout that is itself a text format
// may legitimately come as text.
net::Expect ExpectedBody(const DownloadRecord& item) {
  std::string ext;
  const size_t slash = item.folder.rfind('/');
  const size_t dot = item.folder.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = item.folder.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kTextFormats[] = {"txt", "htm", "html", "json", "xml", "csv", "md"};
  for (const char* text : kTextFormats)
    if (ext == text) return net::Expect::Any;
  return net::Expect::Media;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  const size_t n = size * count;
  if (!t.started) {
    t.started = true;
    switch (t.session->OnBodyStart(std::string_view(data, n))) {
      case net::ResumeSession::Start::Refuse:
        return 0;  // ends the transfer; not a byte of it reaches the file
      case net::ResumeSession::Start::Restart:
        // The whole file follows: the bytes kept so far go (append mode writes at the end).
        if (std::fflush(t.file) != 0 || ::ftruncate(fileno(t.file), 0) != 0) {
          t.truncateFailed = true;
          return 0;
        }
        break;
      case net::ResumeSession::Start::Append:
        break;
    }
  }
  return std::fwrite(data, size, count, t.file) * size;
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
  // After a restart nothing of the earlier bytes is kept.
  const double have = t.session->Restarted()
                          ? 0.0
                          : static_cast<double>(item.kind == DT_DOCUMENT ? entry.downloaded * 1024 : entry.downloaded);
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
// folder, for a bounded time. Downloads are the user's own: 0600 whatever the umask.
FILE* OpenForAppend(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kOpenRetryLimit;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, 0600);
      if (FILE* f = ::fdopen(fd, "ab+")) return f;
      ::close(fd);
    }
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(kOpenRetryPause);
  }
}

// A handout's size comes from the API in whole KiB. Whichever way it was rounded,
// the file is within one KiB of it; 0 means the size is unknown.
bool MatchesRecordSize(const DownloadRecord& item, uint64_t bytes) {
  if (item.kind != DT_DOCUMENT || item.totalSize <= 0) return true;
  const int64_t expected = item.totalSize * 1024;
  const int64_t diff = static_cast<int64_t>(bytes) - expected;
  return diff > -1024 && diff < 1024;
}

void PostResult(const DownloadRecord& item, int result) {
  win::PostMessage(item.window, WM_DOWNLOAD_RESULT, static_cast<win::WPARAM>(result), 0, win::MakePayload(item));
}

// One attempt. restart is set when the local file cannot be continued, so the
// caller tries once more for the whole file (wholeFile).
int DownloadOnce(DownloadRecord& item, bool wholeFile, bool& restart) {
  restart = false;
  FILE* file = OpenForAppend(item.folder);
  if (!file) {
    LogError(item.url + " curl ret:" + std::to_string(CURLE_WRITE_ERROR) + " cannot open " + item.folder);
    return CURLE_WRITE_ERROR;
  }
  const uint64_t have = GetFileSizeOf(item.folder);
  std::setvbuf(file, nullptr, _IOFBF, kFileBuffer);
  CURL* curl = curl_easy_init();
  if (!curl) {
    std::fclose(file);
    return CURLE_FAILED_INIT;
  }
  net::ResumeSession session(item.folder, static_cast<int64_t>(have), ExpectedBody(item), wholeFile);
  Transfer t;
  t.item = &item;
  t.file = file;
  t.session = &session;
  curl_easy_setopt(curl, CURLOPT_URL, item.url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  ApplyTransportOptions(curl, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  session.Prepare(curl);  // Range from the local size, If-Range with the kept validator
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);

  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  const bool flushed = std::fflush(file) == 0;
  if (!flushed && rc == CURLE_OK) rc = CURLE_WRITE_ERROR;  // buffered bytes did not fit
  const uint64_t sizeNow = GetFileSizeOf(item.folder);
  std::fclose(file);
  if (rc == CURLE_ABORTED_BY_CALLBACK || t.truncateFailed || !flushed) {
    LogError(item.url + " curl ret:" + std::to_string(rc));
    return rc;
  }
  const net::ResumeSession::Verdict verdict = session.Finish(rc, static_cast<int64_t>(sizeNow));
  switch (verdict.result) {
    case net::ResumeSession::Result::Complete:
      if (MatchesRecordSize(item, sizeNow)) return CURLE_OK;
      LogError("Download " + item.url + " size:" + std::to_string(sizeNow) + " expected KB:" +
               std::to_string(item.totalSize));
      rc = CURLE_PARTIAL_FILE;
      break;
    case net::ResumeSession::Result::RestartFromZero:
      LogNormal("Download " + item.url + " restarts: " + verdict.reason);
      session.Forget();
      restart = true;
      rc = CURLE_RANGE_ERROR;
      break;
    case net::ResumeSession::Result::Failed:
      LogError("Download " + item.url + " " + verdict.reason);
      // A transfer libcurl completed (or that ended because its body was refused)
      // still failed: say why in the result code.
      if (rc == CURLE_OK || session.Refused()) {
        const long status = session.Headers().status;
        if (status == 416)
          rc = CURLE_RANGE_ERROR;
        else if (status >= 400)
          rc = CURLE_HTTP_RETURNED_ERROR;
        else
          rc = session.Refused() ? CURLE_WEIRD_SERVER_REPLY : CURLE_PARTIAL_FILE;
      }
      break;
  }
  LogError(item.url + " curl ret:" + std::to_string(rc));
  return rc;
}

}  // namespace

int Download(DownloadRecord& item) {
  bool restart = false;
  int rc = DownloadOnce(item, false, restart);
  if (restart) rc = DownloadOnce(item, true, restart);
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
