// One download (a lesson video, a handout or the avatar picture), its kinds, its
// states and the window messages that report on it. A plain value type: records are
// copied between the registry, the windows and the messages.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

class AlivcDownloadItemWidget;

// Download kinds. In the course database the class row's "type" is "video" for
// DT_VIDEO and "document" for DT_DOCUMENT.
enum DownloadKind : int32_t {
  DT_AVATAR = 1,
  DT_VIDEO = 2,
  DT_DOCUMENT = 3,
};

// Download states; the same numbers go into the lesson table's "status" column.
enum DownloadState : int32_t {
  DS_WAITING = 0,      // registered, not started since the program started
  DS_DOWNLOADING = 1,  // set on a transfer's own copy while it runs
  DS_PAUSED = 2,       // paused by the user
  DS_CANCELLED = 3,    // no longer in the registry; a running transfer aborts
  DS_DONE = 4,         // complete
};

// Messages about a record. Each is posted with an owned copy of the record as its
// payload (win::MakePayload(DownloadRecord{...})); lParam is 0.
constexpr win::UINT WM_DOWNLOAD_PROGRESS = 1026;     // wParam: percent 0-100
constexpr win::UINT WM_DOWNLOAD_RESULT = 1035;       // wParam: 0 done, 1 failed, 3 interrupted, 4 prepared
constexpr win::UINT WM_DOWNLOAD_PERCENT = 1042;      // to the main window; wParam: percent
constexpr win::UINT WM_DOWNLOAD_STATUS_TEXT = 1060;  // to the main window

struct DownloadRecord {
  int32_t state = DS_WAITING;
  win::HWND window = nullptr;  // receives this record's messages
  std::string itemId;          // videos: the video id; handouts: the handout id
  std::string classId;
  std::string lessonId;        // videos started from the lesson list; else empty
  std::string displayName;
  std::string className;
  std::string url;
  std::string folder;          // videos: the item's own folder; handouts and avatars: the local file
  int64_t totalSize = 0;       // videos: bytes; handouts: KiB
  int64_t downloaded = 0;      // videos: bytes; handouts: KiB
  int32_t kind = DT_VIDEO;
  AlivcDownloadItemWidget* downloader = nullptr;  // videos only; not owned
  std::string resumeText;

  // Two records are the same download when class id and item id match.
  friend bool operator==(const DownloadRecord& a, const DownloadRecord& b) {
    return a.classId == b.classId && a.itemId == b.itemId;
  }
};

// The payload of WM_DOWNLOAD_STATUS_TEXT: the new caption of the item's download
// button ("等待下载", "准备完成", "下载中", "已暂停", "已下载", "下载") and the record.
struct DownloadStatusText {
  std::string text;
  DownloadRecord record;
};
