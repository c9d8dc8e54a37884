// The names and sizes download starts derive from a lesson's or a handout's data.
#pragma once

#include <cstdint>
#include <string>

// Megabytes of a handout's "file_size" (kilobytes, decimal text): ÷ 1024, but 1 for
// a size below 1024 that is not 0. Text that is not a number counts as 0.
int64_t HandoutMegabytes(const std::string& fileSizeKb);
// "file_size" as a number of kilobytes (0 when it is not a number).
int64_t HandoutKilobytes(const std::string& fileSizeKb);

// Extension of a video URL for a single lesson start: the URL's file name cut before
// its first "?", from its first "." to the end. Empty without a ".".
std::string SingleVideoExtension(const std::string& url);
// Extension of a video URL for a bulk start: the same cut name, from its last ".".
std::string BulkVideoExtension(const std::string& url);
// The URL's file name cut before its first "?".
std::string UrlFileNameWithoutQuery(const std::string& url);
