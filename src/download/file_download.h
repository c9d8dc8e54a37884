// Resumable download of one file (a handout or the avatar picture) into its local
// path, run as a worker-pool task and reported to the record's window.
#pragma once

#include "download/download_record.h"

// Downloads item.url into item.folder (0600), resuming at the size already on disk
// (with If-Range when a validator was kept), or starting over when the server
// cannot continue it. Returns the libcurl result: 0 only when the file is complete
// (its announced length, and for a handout the size the API gave, within a KiB),
// 42 (CURLE_ABORTED_BY_CALLBACK) when the record was paused or removed meanwhile,
// anything else a failure; an answer that is not the file (error status, HTML or
// JSON text, another part) writes nothing. While bytes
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
