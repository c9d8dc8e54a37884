// The handout download window.
#include "windows/download_doc_dlg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "download/download_history.h"
#include "download/file_download.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "storage/course_db.h"
#include "windows/download_window_hooks.h"
#include "windows/look_doc_dlg.h"

// Handout settings for the shared window: the pause-all button shows "pause all" when an item is
// added, the mouse-leave timer runs every 100 ms, and closing leaves the checked items in place.
const DownloadDlgTraits DownloadDocDlg::kTraits = {
    .kind = DT_DOCUMENT,
    .logName = "DownloadDocDlg",
    .skinFile = "download_doc_dlg.xml",
    .finishedImage = "icon_file_downloaded.png",
    .finishedAttrs = "visible=\"true\" normalimage=\"file='icon_file_downloaded.png' dest='2,1,16,18'\"",
    .newItemAttrs = "visible=\"true\" normalimage=\"icon_video_pause.png\"",
    .newItemShowsPauseAll = true,
    .mouseLeavePeriodMs = 100,
    .deleteCheckedOnClose = false,
};

namespace {

// The error_code overload makes a missing or unreadable path give false instead of throwing, and a
// directory also gives false.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

DownloadDocDlg::DownloadDocDlg() : DownloadDlgBase(kTraits) {}

DownloadDocDlg::~DownloadDocDlg() = default;

void DownloadDocDlg::OnFinalMessage(win::HWND hWnd) { DownloadDlgBase::OnFinalMessage(hWnd); }

void DownloadDocDlg::RestoreGroup(const DownloadClassGroup& group) {
  RestoreDocments(group.classId, group.className, m_hWnd);
}

bool DownloadDocDlg::IsRestoredDone(const DownloadRecord& record) const {
  // A missing file is not a finished handout, whatever its stored size.
  return FileExists(record.folder) && record.downloaded >= record.totalSize;
}

// The percent truncates: 700 of 1000 gives 70. A zero or negative total gives 0 instead of
// dividing by zero, and a stored size above the total is capped at 100.
int DownloadDocDlg::RestoredPercent(const DownloadRecord& record) const {
  if (record.totalSize <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(100, record.downloaded * 100 / record.totalSize));
}

// If a job for this handout has not reported its end, the request is only remembered, and
// HandleCustomMessage replays it when that job's result arrives. Otherwise a copy addressed to
// this window is queued, and the key is marked running only if AddDownloadTask accepted it.
void DownloadDocDlg::StartNewDownload(const DownloadRecord& record) {
  const Key key{record.classId, record.itemId};
  if (m_running.count(key)) {
    m_restartAfterJob.insert(key);
    return;
  }
  DownloadRecord copy = record;
  copy.window = m_hWnd;
  if (AddDownloadTask(copy)) m_running.insert(key);
  else LogError("DownloadDocDlg no worker pool for " + record.url);
}

void DownloadDocDlg::StartTransfer(DownloadRecord& record) {
  // Resumes from the size already on disk, kept in KB like totalSize, since TotalBytes multiplies
  // by 1024: a 51200-byte partial file gives 50.
  record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder) / 1024);
  record.state = DS_WAITING;
  DownloadRegistry::Get().UpdateRecord(record, DT_DOCUMENT);
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::NewlyAdded);
  StartNewDownload(record);
  PostStatusText(record, "等待下载");
}

// The status text is not needed here. Dropping the pending restart keeps an old job that is still
// ending from queuing a new one for a deleted handout.
void DownloadDocDlg::ForgetRecord(const DownloadRecord& record, const std::string&) {
  CourseDB::Get().DeleteDocment(record.itemId);
  m_restartAfterJob.erase(Key{record.classId, record.itemId});
}

void DownloadDocDlg::OpenFinished(const std::string& classId, const std::string& itemId) {
  DownloadRecord record;
  if (!DownloadRegistry::Get().FindRecord(classId, itemId, record, DT_DOCUMENT)) return;
  if (!FileExists(record.folder)) {
    ShowDownloadTip("文件不存在");
    return;
  }
  OpenHandoutViewer(record.folder);
}

void DownloadDocDlg::OnCompleted(DownloadRecord& record) {
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Finished);
  PostStatusText(record, "已下载");
  UpdateUnfinishedCount(DT_DOCUMENT);
}

void DownloadDocDlg::OnFailed(const DownloadRecord& record) {
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Failed);
  // A file that is already gone is not an error; only a file that still exists after remove is
  // logged.
  if (std::remove(record.folder.c_str()) != 0 && FileExists(record.folder))
    LogError("DownloadDocDlg cannot delete " + record.folder);
  PostStatusText(record, "下载");
}

win::LRESULT DownloadDocDlg::HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam,
                                                 bool& handled) {
  // The record travels as the payload of the current message. Other messages, and ones without a
  // record, go straight to the shared handling.
  win::Message* current = GetCurrentMessage();
  const DownloadRecord* record = current ? win::PayloadAs<DownloadRecord>(current->payload) : nullptr;
  if (!record || (uMsg != WM_DOWNLOAD_PROGRESS && uMsg != WM_DOWNLOAD_RESULT))
    return DownloadDlgBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
  const Key key{record->classId, record->itemId};
  if (uMsg == WM_DOWNLOAD_PROGRESS) {
    // Jobs queued elsewhere become known with their first progress.
    m_running.insert(key);
    return DownloadDlgBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
  }
  // Any result ends the job, so the key leaves m_running first, and the restart mark is used up
  // whether or not it leads to a restart.
  m_running.erase(key);
  const bool restart = m_restartAfterJob.erase(key) > 0;
  // The restart happens only if the handout is still registered and still waiting, so a pause or a
  // delete made after the resume wins.
  DownloadRecord registered;
  if (restart && wParam == 3 &&
      DownloadRegistry::Get().FindRecord(record->classId, record->itemId, registered, DT_DOCUMENT) &&
      registered.state == DS_WAITING) {
    // Paused and resumed before the job noticed: the old job ended, the new one starts.
    handled = true;
    StartNewDownload(registered);
    return 0;
  }
  return DownloadDlgBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
}
