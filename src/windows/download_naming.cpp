// Extension rules and handout sizes of the download starts.
#include "windows/download_naming.h"

#include <charconv>

#include "shell/text.h"

// Parses a handout's kilobyte text into whole kilobytes or megabytes, and cuts a video URL's
// query-free file name down to an extension in two ways, first dot or last dot.
int64_t HandoutKilobytes(const std::string& fileSizeKb) {
  int64_t kb = 0;
  size_t start = fileSizeKb.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  auto [ptr, ec] = std::from_chars(fileSizeKb.data() + start, fileSizeKb.data() + fileSizeKb.size(), kb);
  (void)ptr;
  // Leading spaces are skipped and digits followed by other text still parse, so "12 KB" gives 12,
  // while a negative number gives 0.
  return ec == std::errc() && kb > 0 ? kb : 0;
}

int64_t HandoutMegabytes(const std::string& fileSizeKb) {
  int64_t kb = HandoutKilobytes(fileSizeKb);
  int64_t mb = kb / 1024;
  // Small sizes round up: "512" divides to 0 but gives 1, "2048" gives 2, and unparsable text
  // stays 0.
  return mb == 0 && kb != 0 ? 1 : mb;
}

std::string UrlFileNameWithoutQuery(const std::string& url) {
  std::string name = FileNameOfUrl(url);
  size_t q = name.find('?');
  return q == std::string::npos ? name : name.substr(0, q);
}

std::string SingleVideoExtension(const std::string& url) {
  std::string name = UrlFileNameWithoutQuery(url);
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string BulkVideoExtension(const std::string& url) {
  std::string name = UrlFileNameWithoutQuery(url);
  // For a name like "a.tar.gz" this gives ".gz", where SingleVideoExtension gives ".tar.gz".
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}
