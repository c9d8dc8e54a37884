// Range, If-Range, Content-Range and 416 handling shared by every resumable download.
#include "net/resume_session.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/body_check.h"
#include "net/content_range.h"

namespace net {

namespace {

constexpr char kEtagMark = 'E';
constexpr char kDateMark = 'L';

// A kept validator is "E <etag>" or "L <date>"; it goes into a request header, so
// anything with a line break is not one.
bool IsValidatorText(const std::string& v) {
  return v.size() > 2 && (v[0] == kEtagMark || v[0] == kDateMark) && v[1] == ' ' &&
         v.find_first_of("\r\n") == std::string::npos;
}

std::string ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return {};
  std::string text(buf, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string ResumeSession::ValidatorPath(const std::string& dataPath) {
  const size_t slash = dataPath.rfind('/');
  if (slash == std::string::npos) return "." + dataPath + ".validator";
  return dataPath.substr(0, slash + 1) + "." + dataPath.substr(slash + 1) + ".validator";
}

ResumeSession::ResumeSession(std::string dataPath, std::int64_t localSize, Expect expect, bool wholeFile)
    : dataPath_(std::move(dataPath)),
      localSize_(localSize > 0 ? localSize : 0),
      offset_(wholeFile ? 0 : localSize_),
      expect_(expect) {
  if (offset_ > 0) {
    storedValidator_ = ReadSmallFile(ValidatorPath(dataPath_));
    if (!IsValidatorText(storedValidator_)) storedValidator_.clear();
  }
}

ResumeSession::~ResumeSession() {
  if (requestHeaders_) curl_slist_free_all(requestHeaders_);
}

void ResumeSession::Prepare(CURL* curl) {
  headers_.Attach(curl);
  if (offset_ == 0) return;
  // A Range request rather than libcurl's resume offset: libcurl fails a resumed
  // transfer answered with a plain 200 (error 33), which has to restart instead.
  rangeText_ = std::to_string(offset_) + "-";
  curl_easy_setopt(curl, CURLOPT_RANGE, rangeText_.c_str());
  // With no validator kept (a server that sends neither ETag nor Last-Modified)
  // the rest is asked for unconditionally, as before: a file changed in between
  // cannot be told apart then.
  if (!storedValidator_.empty()) {
    const std::string line = "If-Range: " + storedValidator_.substr(2);
    requestHeaders_ = curl_slist_append(nullptr, line.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, requestHeaders_);
  }
}

std::string ResumeSession::ResponseValidator() const {
  // Only a strong ETag may be used in If-Range; a weak one falls back to the date.
  if (!headers_.etag.empty() && !headers_.etag.starts_with("W/")) return std::string(1, kEtagMark) + " " + headers_.etag;
  if (!headers_.lastModified.empty()) return std::string(1, kDateMark) + " " + headers_.lastModified;
  return {};
}

void ResumeSession::KeepValidator(const std::string& validator) const {
  if (!IsValidatorText(validator)) {
    Forget();
    return;
  }
  const std::string path = ValidatorPath(dataPath_);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;  // the next attempt then resumes without a validator
  ::fchmod(fd, 0600);
  const std::string line = validator + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
}

void ResumeSession::Forget() const { ::unlink(ValidatorPath(dataPath_).c_str()); }

ResumeSession::Start ResumeSession::OnBodyStart(std::string_view head) {
  started_ = true;
  const long status = headers_.status;
  auto refuse = [this](std::string why) {
    refused_ = true;
    refusal_ = std::move(why);
    return Start::Refuse;
  };
  const std::string validator = ResponseValidator();
  if (status == 206) {
    const ContentRange range = ParseContentRange(headers_.contentRange);
    if (!range.valid && offset_ > 0) {
      // A part that does not say which bytes it holds (some servers send the whole
      // file this way): it cannot be continued; ask again for the whole file.
      changed_ = true;
      return refuse("a partial answer without Content-Range");
    }
    if (!range.IsPart() || range.first != offset_)
      return refuse("the server sent another part (" + headers_.contentRange + ") than bytes " +
                    std::to_string(offset_) + "-");
    // A server that ignores If-Range still names the version it sends.
    if (!storedValidator_.empty() && !validator.empty() && storedValidator_[0] == validator[0] &&
        storedValidator_ != validator) {
      changed_ = true;
      return refuse("the file changed since the partial download");
    }
  } else if (status != 200) {
    return refuse("http status:" + std::to_string(status));
  }
  if (expect_ == Expect::Media && IsPlainlyNotMedia(headers_.contentType, head))
    return refuse("the answer is not the file (" +
                  (headers_.contentType.empty() ? std::string("no type") : headers_.contentType) + ")");
  if (status == 200 && localSize_ > 0) {
    // No Range support, If-Range found the file changed, or the whole file was
    // asked for: it replaces the partial one.
    restarted_ = true;
    offset_ = 0;
    KeepValidator(validator);
    return Start::Restart;
  }
  if (offset_ == 0 || storedValidator_.empty()) KeepValidator(validator);
  return Start::Append;
}

ResumeSession::Verdict ResumeSession::Finish(int rc, std::int64_t sizeNow) {
  const long status = headers_.status;
  if (status == 416) {
    // Nothing is left after the local size: complete when the server's total is
    // exactly that size ("bytes */N" or "bytes X-Y/N"); a longer local file is
    // not a prefix of the server's and starts over.
    const ContentRange range = ParseContentRange(headers_.contentRange);
    if (!range.valid || range.total < 0) return {Result::Failed, "range not satisfiable without a total"};
    if (offset_ > 0 && range.total == offset_ && sizeNow == offset_) {
      Forget();
      return {Result::Complete, {}};
    }
    if (offset_ > range.total) return {Result::RestartFromZero, "the local file is longer than the server's"};
    return {Result::Failed, "range not satisfiable: " + headers_.contentRange};
  }
  if (refused_) return {changed_ ? Result::RestartFromZero : Result::Failed, refusal_};
  if (rc != CURLE_OK) return {Result::Failed, curl_easy_strerror(static_cast<CURLcode>(rc))};
  if (status != 200 && status != 206) return {Result::Failed, "http status:" + std::to_string(status)};
  if (!started_ && status == 200 && offset_ > 0)
    return {Result::RestartFromZero, "an empty whole answer to a request for the rest"};
  if (!started_ && status == 200 && localSize_ > 0) {
    // An empty whole file: nothing of the partial one belongs to it.
    return {Result::Failed, "the server's file is empty"};
  }
  std::int64_t expected = -1;
  if (status == 206) {
    expected = ParseContentRange(headers_.contentRange).total;
  } else {
    expected = headers_.contentLength;
  }
  if (expected >= 0 && sizeNow != expected)
    return {Result::Failed, "the file has " + std::to_string(sizeNow) + " of " + std::to_string(expected) + " bytes"};
  if (expect_ == Expect::Media && sizeNow == 0) return {Result::Failed, "the answer is empty"};
  Forget();
  return {Result::Complete, {}};
}

}  // namespace net
