// Fetches one media file of a download (segment or key) with libcurl into a
// temporary ".part" name beside its final name (0600), resuming a partial file
// through the shared resume session and renaming it only once it passed: its
// announced length arrived and the body is not a text answer in place of media.
// Used on one thread at a time; keeps its connection between files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

typedef void CURL;

namespace vod {

struct FetchOutcome {
  enum Kind { Ok, Stopped, Transient, Permanent, WriteFailed };
  Kind kind = Ok;
  std::string message;
};

class SegmentFetcher {
 public:
  // stopRequested is polled during transfers and back-off waits; onBytes gets every
  // change of the bytes on disk (negative when a partial file is discarded).
  SegmentFetcher(std::string caFile, std::function<bool()> stopRequested,
                 std::function<void(std::int64_t)> onBytes);
  ~SegmentFetcher();
  SegmentFetcher(const SegmentFetcher&) = delete;
  SegmentFetcher& operator=(const SegmentFetcher&) = delete;

  // One attempt.
  FetchOutcome Fetch(const std::string& url, const std::string& finalPath);
  // Attempts with a doubling back-off from backoffMs while the failure is transient.
  FetchOutcome FetchWithRetry(const std::string& url, const std::string& finalPath, int attempts,
                              int backoffMs);

 private:
  FetchOutcome FetchInto(int fd, const std::string& url, const std::string& partPath, bool wholeFile);

  std::string caFile_;
  std::function<bool()> stopRequested_;
  std::function<void(std::int64_t)> onBytes_;
  CURL* curl_ = nullptr;
  bool restartNow_ = false;  // the last attempt found the part file cannot be continued
};

}  // namespace vod
