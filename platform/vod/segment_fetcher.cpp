// One resumable, verified file transfer. Range, If-Range, Content-Range and 416
// handling is the shared resume session's; this file writes the part file and
// renames it only once the session found it complete.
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

#include "net/resume_session.h"
#include "net/transport.h"
#include "vod/http.h"

namespace vod {

namespace {

// Per-attempt state that OnBody and OnProgress share through libcurl's user-data pointers. started
// marks that the first body chunk was already put before the session. refused and writeFailed let
// FetchInto tell a deliberate early end from a transport error. onBytes and stop point at the
// fetcher's own members, so a Transfer must not outlive the fetcher or the perform call.
struct Transfer {
  int fd = -1;
  net::ResumeSession* session = nullptr;
  bool started = false;
  bool refused = false;
  bool writeFailed = false;
  int writeErrno = 0;
  const std::function<void(std::int64_t)>* onBytes = nullptr;
  const std::function<bool()>* stop = nullptr;
};

// Loops because write may take fewer bytes than asked: for 16384 bytes with a first write of 8192,
// the second pass writes the other 8192. EINTR retries; any other error is stored in err and the
// call returns false.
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

// Empties the part file; the bytes it held no longer count.
bool Truncate(int fd, std::int64_t had, const std::function<void(std::int64_t)>& onBytes, int& err) {
  // Both steps are needed: ftruncate alone leaves the offset at the old end, so the next write
  // would leave a hole of zeros before the new body.
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    err = errno;
    return false;
  }
  // The byte counter falls by what was discarded, for example onBytes(-5000) when the part file
  // held 5000 bytes.
  if (had > 0) onBytes(-had);
  return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // Only the first chunk goes to the session, which decides whether the body continues the part
  // file, replaces it or is refused. had is the session's offset taken before that decision, and
  // it is what a Restart takes back from the byte count.
  if (!t->started) {
    t->started = true;
    const std::int64_t had = t->session->Offset();
    switch (t->session->OnBodyStart(std::string_view(data, n))) {
      case net::ResumeSession::Start::Refuse:
        t->refused = true;
        // Returning fewer bytes than libcurl passed in makes curl_easy_perform end with a write
        // error.
        return 0;  // ends the transfer; nothing of it reaches the part file
      case net::ResumeSession::Start::Restart:
        if (!Truncate(t->fd, had, *t->onBytes, t->writeErrno)) {
          t->writeFailed = true;
          return 0;
        }
        break;
      case net::ResumeSession::Start::Append:
        break;
    }
  }
  // Writes at the descriptor's current offset. FetchInto left it at the end of the file, so
  // appended bytes follow the earlier ones. After Truncate the offset is 0.
  if (!WriteAll(t->fd, data, n, t->writeErrno)) {
    t->writeFailed = true;
    return 0;
  }
  (*t->onBytes)(static_cast<std::int64_t>(n));
  return n;
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl calls this callback
// even while no data arrives, so a stop is noticed on a stalled connection.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return (*t->stop)() ? 1 : 0;
}

// -1 when fstat fails. Finish then receives -1 as the size on disk.
std::int64_t SizeOfFd(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

// curl_ stays null if curl_easy_init fails, and every Fetch then reports Transient. One easy
// handle serves all fetches, so connections can be reused between files.
SegmentFetcher::SegmentFetcher(std::string caFile, std::function<bool()> stopRequested,
                               std::function<void(std::int64_t)> onBytes)
    : caFile_(std::move(caFile)), stopRequested_(std::move(stopRequested)), onBytes_(std::move(onBytes)) {
  net::EnsureCurlGlobalInit();
  curl_ = curl_easy_init();
}

SegmentFetcher::~SegmentFetcher() {
  if (curl_) curl_easy_cleanup(curl_);
}

// Opens without O_TRUNC so bytes from an earlier attempt are kept for resuming. Runs one
// FetchInto, plus a second from zero only when the first asked for a restart. On any outcome other
// than Ok the part file stays for the next attempt.
FetchOutcome SegmentFetcher::Fetch(const std::string& url, const std::string& finalPath) {
  if (!curl_) return {FetchOutcome::Transient, "curl_easy_init failed"};
  const std::string partPath = finalPath + ".part";
  // Lessons and keys are the user's own: readable by nobody else, whatever the umask.
  const int fd = ::open(partPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {FetchOutcome::WriteFailed, "cannot write " + partPath + ": " + std::strerror(errno)};
  ::fchmod(fd, 0600);
  FetchOutcome outcome = FetchInto(fd, url, partPath, false);
  // A part file that cannot be continued is replaced by the whole file at once.
  if (outcome.kind == FetchOutcome::Transient && restartNow_) outcome = FetchInto(fd, url, partPath, true);
  ::close(fd);
  if (outcome.kind != FetchOutcome::Ok) return outcome;
  // The part file sits beside finalPath, so the rename stays in one directory. The final name
  // appears only once the file is whole.
  if (::rename(partPath.c_str(), finalPath.c_str()) != 0) {
    return {FetchOutcome::WriteFailed, "cannot rename " + partPath + ": " + std::strerror(errno)};
  }
  return {FetchOutcome::Ok, {}};
}

FetchOutcome SegmentFetcher::FetchInto(int fd, const std::string& url, const std::string& partPath,
                                       bool wholeFile) {
  // Cleared first, so only this attempt's verdict can ask Fetch for the immediate whole-file
  // retry.
  restartNow_ = false;
  // The file's end is both the resume offset and where the descriptor now points, so appended body
  // bytes land after it. A failed lseek (-1) counts as an empty file.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  net::ResumeSession session(partPath, end > 0 ? static_cast<std::int64_t>(end) : 0, net::Expect::Media,
                             wholeFile);
  Transfer t;
  t.fd = fd;
  t.session = &session;
  t.onBytes = &onBytes_;
  t.stop = &stopRequested_;

  // Clears the previous fetch's options, such as its range request. libcurl keeps the handle's
  // open connections across a reset.
  curl_easy_reset(curl_);
  ApplyTransport(curl_, caFile_);
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &t);
  session.Prepare(curl_);
  const CURLcode rc = curl_easy_perform(curl_);

  // Checked first: a failed write also makes perform return an error, which would otherwise be
  // reported as a network failure.
  if (t.writeFailed) {
    return {FetchOutcome::WriteFailed, "cannot write " + partPath + ": " + std::strerror(t.writeErrno)};
  }
  // An abort counts as Stopped only while the stop is still requested.
  if (rc == CURLE_ABORTED_BY_CALLBACK && stopRequested_()) return {FetchOutcome::Stopped, "stopped"};
  // The session judges by the size actually on disk, not by the bytes counted during the transfer.
  const net::ResumeSession::Verdict verdict = session.Finish(rc, SizeOfFd(fd));
  switch (verdict.result) {
    case net::ResumeSession::Result::Complete:
      return {FetchOutcome::Ok, {}};
    // Forget, then restartNow_ makes Fetch retry at once with wholeFile true.
    case net::ResumeSession::Result::RestartFromZero:
      session.Forget();
      restartNow_ = true;
      return {FetchOutcome::Transient, "transfer of " + url + " starts over: " + verdict.reason};
    case net::ResumeSession::Result::Failed:
      break;
  }
  const long status = session.Headers().status;
  // A refused first body ends perform with an error on purpose. t.refused lets that case through
  // to the status checks, while any other curl error is a transient transport failure.
  if (!t.refused && rc != CURLE_OK) {
    return {FetchOutcome::Transient, std::string("transfer of ") + url + " failed: " + curl_easy_strerror(rc)};
  }
  // 416 is left to the session's verdict. Other 4xx codes are permanent except 408 and 429: 404
  // gives Permanent, while 429 and 503 give Transient.
  if (status >= 400 && status != 416) {
    const bool permanent = status < 500 && status != 408 && status != 429;
    return {permanent ? FetchOutcome::Permanent : FetchOutcome::Transient,
            "HTTP " + std::to_string(status) + " for " + url};
  }
  return {FetchOutcome::Transient, "transfer of " + url + " failed: " + verdict.reason};
}

// With attempts 3 and backoffMs 500: a failed attempt is followed by a 500 ms wait, a second
// failure by 1000 ms, and the third outcome is returned whatever it is. Permanent, Ok, Stopped and
// WriteFailed end the loop at once. An attempts value below 1 runs no fetch and returns a default
// FetchOutcome.
FetchOutcome SegmentFetcher::FetchWithRetry(const std::string& url, const std::string& finalPath, int attempts,
                                            int backoffMs) {
  FetchOutcome outcome;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    outcome = Fetch(url, finalPath);
    if (outcome.kind != FetchOutcome::Transient || attempt == attempts) break;
    // Back off, but stay responsive to a stop.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    // The stop is polled every 20 ms, so a stop during back-off ends the wait within about that
    // time.
    while (std::chrono::steady_clock::now() < until) {
      if (stopRequested_()) return {FetchOutcome::Stopped, "stopped"};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    backoffMs *= 2;
  }
  return outcome;
}

}  // namespace vod
