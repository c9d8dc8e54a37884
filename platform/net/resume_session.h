// Resume handling of one download attempt into a partial file: asks for the rest
// with Range and If-Range, decides at the first body block whether the answer is
// the continuation, a restart (a plain 200, or a file that changed) or something
// that must not be written at all, and after the transfer whether the file is
// complete. The validator (ETag, else Last-Modified) of the response is kept in a
// file beside the partial file, so a later attempt never splices two versions.
// Used by the thread running the transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/response_headers.h"

typedef void CURL;
struct curl_slist;

namespace net {

// Whether the body must be binary media (a segment, key, PDF, picture) or may be anything.
enum class Expect { Any, Media };

class ResumeSession {
 public:
  enum class Start {
    Append,   // the continuation (or the whole file when there was nothing): write it
    Restart,  // the whole file although a part was asked for: empty the file first, then write
    Refuse,   // not the file (error answer, wrong part, changed file, text): write nothing, end the transfer
  };
  enum class Result {
    Complete,         // the file on disk is the server's file
    Failed,           // reason says why; the partial file stays for a later attempt
    RestartFromZero,  // the partial file cannot be continued: try again at once for the whole file
  };
  struct Verdict {
    Result result = Result::Failed;
    std::string reason;
  };

  // dataPath is the partial file and localSize its current size. wholeFile asks for
  // the whole file although there is a partial one (after RestartFromZero): the
  // partial bytes are replaced only once a whole answer that passes arrives, so an
  // error answer never costs what is on disk.
  ResumeSession(std::string dataPath, std::int64_t localSize, Expect expect, bool wholeFile = false);
  ~ResumeSession();
  ResumeSession(const ResumeSession&) = delete;
  ResumeSession& operator=(const ResumeSession&) = delete;

  // Sets the Range and If-Range request headers (when there is a partial file) and
  // the header callback. The handle must stay untouched in these respects until
  // the transfer ends; the session must outlive the transfer.
  void Prepare(CURL* curl);

  // Decides on the first body block of the final response.
  Start OnBodyStart(std::string_view head);

  // After the transfer. rc is libcurl's result (a refusal's write error included);
  // sizeNow the partial file's size on disk once everything is flushed.
  Verdict Finish(int rc, std::int64_t sizeNow);

  // Drops the kept validator (the file is complete, or is being thrown away).
  void Forget() const;

  const ResponseHeaders& Headers() const { return headers_; }
  // Bytes of the partial file this attempt builds on: 0 after a restart.
  std::int64_t Offset() const { return restarted_ ? 0 : localSize_; }
  bool Restarted() const { return restarted_; }
  // The body was refused at its start (nothing of it was written).
  bool Refused() const { return refused_; }

  // The hidden file beside dataPath that keeps the validator.
  static std::string ValidatorPath(const std::string& dataPath);

 private:
  std::string ResponseValidator() const;
  void KeepValidator(const std::string& validator) const;

  std::string dataPath_;
  std::int64_t localSize_;  // bytes on disk before the transfer
  std::int64_t offset_;     // where the requested range starts: localSize_, or 0 for the whole file
  Expect expect_;
  std::string storedValidator_;
  std::string rangeText_;
  curl_slist* requestHeaders_ = nullptr;
  ResponseHeaders headers_;
  bool started_ = false;
  bool restarted_ = false;
  bool refused_ = false;
  bool changed_ = false;  // the partial file cannot be continued: restart from zero
  std::string refusal_;
};

}  // namespace net
