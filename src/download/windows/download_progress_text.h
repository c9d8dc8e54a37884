// The progress text of a download item: done part and total in one unit of
// ScaleByteCount, e.g. "140MB/350MB".
#pragma once

#include <cstdint>
#include <string>

// totalBytes scaled to TB, GB, MB or KB (below 1 KiB: 1 KB); done = percent × total ÷ 100.
std::string DownloadProgressText(int64_t totalBytes, int percent);
