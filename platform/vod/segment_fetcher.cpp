// One resumable, verified file transfer.
#include "vod/segment_fetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "vod/http.h"

namespace vod {

namespace {

struct Transfer {
  int fd = -1;
  std::int64_t offset = 0;   // bytes in the part file before this request
  std::int64_t written = 0;  // bytes written by this request
  long status = 0;
  std::int64_t contentLength = -1;
  std::int64_t rangeStart = -1;
  std::int64_t rangeTotal = -1;
  bool bodyStarted = false;
  bool discardBody = false;
  bool writeFailed = false;
  int writeErrno = 0;
  const std::function<void(std::int64_t)>* onBytes = nullptr;
  const std::function<bool()>* stop = nullptr;
};

std::int64_t ParseInt(const char* s) {
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  return end == s ? -1 : static_cast<std::int64_t>(v);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (also after an interim one): forget the previous headers.
    size_t sp = line.find(' ');
    t->status = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
    t->contentLength = -1;
    t->rangeStart = -1;
    t->rangeTotal = -1;
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return n;
  std::string name = line.substr(0, colon);
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string value = line.substr(colon + 1);
  size_t b = value.find_first_not_of(' ');
  value = b == std::string::npos ? std::string() : value.substr(b);
  if (name == "content-length") {
    t->contentLength = ParseInt(value.c_str());
  } else if (name == "content-range") {
    // "bytes START-END/TOTAL"
    size_t sp = value.find(' ');
    size_t dash = value.find('-');
    size_t slash = value.find('/');
    if (sp != std::string::npos && dash != std::string::npos && slash != std::string::npos) {
      t->rangeStart = ParseInt(value.c_str() + sp + 1);
      t->rangeTotal = value.compare(slash + 1, 1, "*") == 0 ? -1 : ParseInt(value.c_str() + slash + 1);
    }
  }
  return n;
}

bool WriteAll(int fd, const char* data, size_t n, int& err) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (!t->bodyStarted) {
    t->bodyStarted = true;
    if (t->status == 200 && t->offset > 0) {
      // The server ignored the range: start the file again.
      if (::ftruncate(t->fd, 0) != 0 || ::lseek(t->fd, 0, SEEK_SET) != 0) {
        t->writeFailed = true;
        t->writeErrno = errno;
        return 0;
      }
      (*t->onBytes)(-t->offset);
      t->offset = 0;
    } else if (t->status == 206 && t->rangeStart != t->offset) {
      t->discardBody = true;  // not the part we asked for
    } else if (t->status != 200 && t->status != 206) {
      t->discardBody = true;  // an error page
    }
  }
  if (t->discardBody) return n;
  if (!WriteAll(t->fd, data, n, t->writeErrno)) {
    t->writeFailed = true;
    return 0;
  }
  t->written += static_cast<std::int64_t>(n);
  (*t->onBytes)(static_cast<std::int64_t>(n));
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return (*t->stop)() ? 1 : 0;
}

std::int64_t SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

SegmentFetcher::SegmentFetcher(std::string caFile, std::function<bool()> stopRequested,
                               std::function<void(std::int64_t)> onBytes)
    : caFile_(std::move(caFile)), stopRequested_(std::move(stopRequested)), onBytes_(std::move(onBytes)) {
  EnsureCurlInitialized();
  curl_ = curl_easy_init();
}

SegmentFetcher::~SegmentFetcher() {
  if (curl_) curl_easy_cleanup(curl_);
}

FetchOutcome SegmentFetcher::Fetch(const std::string& url, const std::string& finalPath) {
  if (!curl_) return {FetchOutcome::Transient, "curl_easy_init failed"};
  std::string partPath = finalPath + ".part";
  Transfer t;
  t.onBytes = &onBytes_;
  t.stop = &stopRequested_;
  t.fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (t.fd < 0) return {FetchOutcome::WriteFailed, "cannot write " + partPath + ": " + std::strerror(errno)};
  off_t end = ::lseek(t.fd, 0, SEEK_END);
  t.offset = end > 0 ? static_cast<std::int64_t>(end) : 0;

  curl_easy_reset(curl_);
  ApplyTransport(curl_, caFile_);
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &t);
  std::string range;
  if (t.offset > 0) {
    range = std::to_string(t.offset) + "-";
    curl_easy_setopt(curl_, CURLOPT_RANGE, range.c_str());
  }
  CURLcode rc = curl_easy_perform(curl_);
  ::close(t.fd);

  if (t.writeFailed) {
    return {FetchOutcome::WriteFailed, "cannot write " + partPath + ": " + std::strerror(t.writeErrno)};
  }
  if (rc == CURLE_ABORTED_BY_CALLBACK && stopRequested_()) return {FetchOutcome::Stopped, "stopped"};
  if (rc != CURLE_OK) {
    return {FetchOutcome::Transient, std::string("transfer of ") + url + " failed: " + curl_easy_strerror(rc)};
  }
  if (t.status == 416 && t.offset > 0) {
    // The part file is not a prefix of this resource: begin again on the next attempt.
    if (::truncate(partPath.c_str(), 0) == 0) onBytes_(-t.offset);
    return {FetchOutcome::Transient, "range of " + url + " not satisfiable, starting over"};
  }
  if (t.status == 206 && t.rangeStart != t.offset) {
    return {FetchOutcome::Transient, "server sent the wrong range of " + url};
  }
  if (t.status != 200 && t.status != 206) {
    bool permanent = t.status >= 400 && t.status < 500 && t.status != 408 && t.status != 429;
    return {permanent ? FetchOutcome::Permanent : FetchOutcome::Transient,
            "HTTP " + std::to_string(t.status) + " for " + url};
  }
  std::int64_t expected = -1;
  if (t.status == 206) {
    expected = t.rangeTotal;
  } else if (t.contentLength >= 0) {
    expected = t.contentLength;
  }
  std::int64_t have = SizeOf(partPath);
  if (expected >= 0 && have != expected) {
    return {FetchOutcome::Transient, "transfer of " + url + " ended after " + std::to_string(have) + " of " +
                                         std::to_string(expected) + " bytes"};
  }
  if (::rename(partPath.c_str(), finalPath.c_str()) != 0) {
    return {FetchOutcome::WriteFailed, "cannot rename " + partPath + ": " + std::strerror(errno)};
  }
  return {FetchOutcome::Ok, {}};
}

FetchOutcome SegmentFetcher::FetchWithRetry(const std::string& url, const std::string& finalPath, int attempts,
                                            int backoffMs) {
  FetchOutcome outcome;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    outcome = Fetch(url, finalPath);
    if (outcome.kind != FetchOutcome::Transient || attempt == attempts) break;
    // Back off, but stay responsive to a stop.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    while (std::chrono::steady_clock::now() < until) {
      if (stopRequested_()) return {FetchOutcome::Stopped, "stopped"};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    backoffMs *= 2;
  }
  return outcome;
}

}  // namespace vod
