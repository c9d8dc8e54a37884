// The lesson video download window.
#include "windows/download_video_dlg.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "download/download_history.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "shell/text.h"
#include "storage/course_db.h"
#include "vod/media_downloader.h"
#include "windows/download_window_hooks.h"
#include "windows/play_local_video.h"

// Video settings: the pause-all button keeps its image when an item is added, the mouse-leave
// timer runs every 200 ms, and closing deletes the checked items.
const DownloadDlgTraits DownloadVideoDlg::kTraits = {
    .kind = DT_VIDEO,
    .logName = "DownloadVideoDlg",
    .skinFile = "download_video_dlg.xml",
    .finishedImage = "icon_video_play.png",
    .finishedAttrs = "visible=\"true\" normalimage=\"file='icon_video_play.png' dest='2,2,15,15'\"",
    .newItemAttrs = "visible=\"true\" normalimage=\"icon_video_start.png\"",
    .newItemShowsPauseAll = false,
    .mouseLeavePeriodMs = 200,
    .deleteCheckedOnClose = true,
};

DownloadVideoDlg::DownloadVideoDlg() : DownloadDlgBase(kTraits) {}

DownloadVideoDlg::~DownloadVideoDlg() = default;

// After the base handling, each registry record whose downloader is one of this window's widgets
// gets a null downloader. Then m_widgets is cleared, which destroys the widgets it owns. Records
// pointing elsewhere are left as they are.
void DownloadVideoDlg::OnFinalMessage(win::HWND hWnd) {
  DownloadDlgBase::OnFinalMessage(hWnd);
  // The registry must not keep pointers to the items that go with the window.
  for (const auto& [raw, widget] : m_widgets) {
    DownloadRecord record = widget->Record();
    DownloadRecord registered;
    if (DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, DT_VIDEO) &&
        registered.downloader == raw) {
      registered.downloader = nullptr;
      DownloadRegistry::Get().UpdateRecord(registered, DT_VIDEO);
    }
  }
  m_widgets.clear();
}

// Registry records carry raw downloader pointers. Only a pointer this window still owns in
// m_widgets is returned; anything else, null included, gives null.
AlivcDownloadItemWidget* DownloadVideoDlg::OwnedWidget(AlivcDownloadItemWidget* widget) const {
  return widget && m_widgets.count(widget) ? widget : nullptr;
}

void DownloadVideoDlg::RestoreGroup(const DownloadClassGroup& group) {
  RestoreLessons(group.classId, group.className, m_hWnd);
}

bool DownloadVideoDlg::IsRestoredDone(const DownloadRecord& record) const { return record.state == DS_DONE; }

int DownloadVideoDlg::RestoredPercent(const DownloadRecord& record) const {
  if (record.totalSize <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(100, record.downloaded * 100 / record.totalSize));
}

// Each call makes a new widget, owned by m_widgets and set up with the record's folder. The
// registry entry is then removed and added again so that it points at that widget.
void DownloadVideoDlg::StartNewDownload(const DownloadRecord& record) {
  DownloadRecord copy = record;
  copy.window = m_hWnd;
  copy.downloader = nullptr;
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  AlivcDownloadItemWidget* raw = widget.get();
  m_widgets.emplace(raw, std::move(widget));
  raw->Setup(copy, copy.folder, m_hWnd);
  copy.downloader = raw;
  DownloadRegistry::Get().RemoveRecord(copy.classId, copy.itemId, DT_VIDEO);
  DownloadRegistry::Get().AddRecord(copy, DT_VIDEO);
}

void DownloadVideoDlg::StartTransfer(DownloadRecord& record) {
  // Unlike handouts, the size on disk is stored in bytes here.
  record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder));
  record.state = DS_WAITING;
  DownloadRegistry::Get().UpdateRecord(record, DT_VIDEO);
  // An owned widget is restarted in place. Without one, a fresh widget is created;
  // StartNewDownload does not call Start, and OnPrepared does that for a registered, unpaused
  // record.
  AlivcDownloadItemWidget* widget = OwnedWidget(record.downloader);
  LogNormal("pAlidownloader:" + std::to_string(reinterpret_cast<std::uintptr_t>(widget)));
  LogNormal("DownloadVideoDlg:OnStartDownload");
  if (widget) {
    if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Restarted);
    widget->Start();
    PostStatusText(record, "下载中");
  } else {
    StartNewDownload(record);
  }
}

void DownloadVideoDlg::StopTransfer(const DownloadRecord& record) {
  AlivcDownloadItemWidget* widget = OwnedWidget(record.downloader);
  // Stop is asked only of a widget that has started, has a downloader and has not failed; in any
  // other case nothing is stopped.
  if (widget && widget->IsStarted() && widget->GetDownloader() && !widget->IsFailed()) widget->GetDownloader()->Stop();
}

// The lesson row is always deleted. For an item showing "出错了" the widget stays in m_widgets.
// Otherwise StopAndDelete is called, and erasing the widget from m_widgets destroys it.
void DownloadVideoDlg::ForgetRecord(const DownloadRecord& record, const std::string& statusText) {
  CourseDB::Get().DeleteLesson(record.itemId);
  if (statusText == "出错了") return;
  AlivcDownloadItemWidget* widget = OwnedWidget(record.downloader);
  if (!widget) return;
  LogRaw(record.state != DS_WAITING ? "删除已开始数据" : "删除未开始数据");
  widget->StopAndDelete();
  m_widgets.erase(widget);
}

void DownloadVideoDlg::OpenFinished(const std::string& classId, const std::string& itemId) {
  DownloadRecord record;
  if (!DownloadRegistry::Get().FindRecord(classId, itemId, record, DT_VIDEO)) return;
  std::error_code ec;
  if (!std::filesystem::exists(record.folder, ec)) {
    ShowDownloadTip("文件不存在");
    return;
  }
  PlayLocalVideo(record);
}

void DownloadVideoDlg::OnPrepared(const DownloadRecord& record) {
  LogRaw("下载准备");
  PostStatusText(record, "准备完成");
  DownloadRecord registered;
  if (!DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, DT_VIDEO)) return;
  // A pause made while the item was preparing stands: the user starts it again.
  if (registered.state == DS_PAUSED) return;
  // Only a widget this window owns is started, taken from the registered record rather than from
  // the message's copy.
  AlivcDownloadItemWidget* widget = OwnedWidget(registered.downloader);
  if (!widget) return;
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Started);
  widget->Start();
  PostStatusText(record, "下载中");
}

void DownloadVideoDlg::OnCompleted(DownloadRecord& record) {
  LogRaw("OnDownloadResult:下载成功");
  DownloadRecord registered;
  // A download deleted while its last messages were queued stays deleted.
  if (!DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, DT_VIDEO)) return;
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Finished);
  LogRaw("更新下载数据库");
  // The updated record keeps the registry's downloader pointer, so OnFinalMessage can still clear
  // it.
  record.downloaded = record.totalSize;
  record.state = DS_DONE;
  record.downloader = registered.downloader;
  DownloadRegistry::Get().UpdateRecord(record, DT_VIDEO);
  CourseDB& db = CourseDB::Get();
  // The class and lesson rows are deleted and inserted again, with the name and folder converted
  // to UTF-8 and the size written as text.
  db.DeleteClass(record.classId);
  db.DeleteLesson(record.itemId);
  db.InsertClass(record.classId, record.className, DT_VIDEO);
  db.InsertLesson(record.classId, record.itemId, AnsiToUtf8(record.displayName), record.url,
                  std::to_string(record.totalSize), AnsiToUtf8(record.folder), "4");
  PostStatusText(record, "已下载");
  UpdateUnfinishedCount(DT_VIDEO);
  LogRaw("更新下载数据库完成");
}

void DownloadVideoDlg::OnFailed(const DownloadRecord& record) {
  LogRaw("下载失败");
  // Unlike the handout window, the partly written file is not removed here.
  if (dui::CTreeNodeUI* item = FindItemNode(record.classId, record.itemId)) ApplyLook(item, Look::Failed);
  PostStatusText(record, "下载");
}
