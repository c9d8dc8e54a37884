// Resumable download of one file (a handout or the avatar picture) into its local
// path, run as a worker-pool task and reported to the record's window.
#pragma once

#include "download/download_record.h"

// Downloads item.url into item.folder, resuming at the size already on disk.
// Returns the libcurl result: 0 done, 42 (CURLE_ABORTED_BY_CALLBACK) when the
// record was paused or removed meanwhile, anything else a failure. While bytes
// arrive, WM_DOWNLOAD_PROGRESS goes to item.window for handouts and videos, with
// the percent of the whole file. item receives the registry's values as they are.
// Any thread; blocks until the transfer ends.
int Download(DownloadRecord& item);

// The pool task: unless the record was paused or removed before it ran, downloads
// it and posts WM_DOWNLOAD_RESULT with wParam 0 (done), 1 (failed) or 3 (paused or
// removed), each with an owned copy of the record. A failure keeps the partial
// file, so the next attempt resumes.
void DownloadFile(DownloadRecord item);

// Queues DownloadFile for a copy of item on the process-wide worker pool; false
// when there is no pool.
bool AddDownloadTask(const DownloadRecord& item);
