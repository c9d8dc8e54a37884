// Progress text of the download windows.
#include "windows/download_progress_text.h"

#include <cstdio>

#include "shell/text.h"

// ScaleByteCount sets the unit, and the format index falls back to KB when the unit is outside
// 0..3. The division truncates: 25% of 10 GB gives "2GB/10GB".
std::string DownloadProgressText(int64_t totalBytes, int percent) {
  int unit = 3;
  const int64_t total = ScaleByteCount(totalBytes, unit);
  static constexpr const char* kFormats[] = {"%dTB/%dTB", "%dGB/%dGB", "%dMB/%dMB", "%dKB/%dKB"};
  const char* format = kFormats[(unit >= 0 && unit <= 3) ? unit : 3];
  const int64_t done = static_cast<int64_t>(percent) * total / 100;
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(done), static_cast<int>(total));
  return text;
}
