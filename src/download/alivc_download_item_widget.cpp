// The video download item.
#include "download/alivc_download_item_widget.h"

#include <unistd.h>

#include "api/course_replies.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "vod/service.h"
#include "win/message.h"

namespace {

constexpr const char* kRegion = "cn-shanghai";
constexpr const char* kAppFile = "encryptedApp.dat";

}  // namespace

AlivcDownloadItemWidget::AlivcDownloadItemWidget() {
  vod::InitPrivateService(kAppFile, GetSettings().caFile);
}

AlivcDownloadItemWidget::~AlivcDownloadItemWidget() {
  // A play auth still being fetched is waited for (its reply is then dropped with
  // this item); then the downloader's thread is joined before the members its
  // callbacks use go away.
  if (fetch_.joinable()) fetch_.join();
  downloader_.reset();
}

void AlivcDownloadItemWidget::Setup(const DownloadRecord& record, const std::string& saveFolder,
                                    win::HWND window) {
  source_.kind = 1;
  source_.videoId = record.itemId;
  source_.region = kRegion;
  // Folders keep "/" as separator on this system.
  saveFolder_ = saveFolder;
  window_ = window;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    record_ = std::make_unique<DownloadRecord>(record);
  }
  // The play auth is a network request: fetched on a thread of its own, and the
  // item prepares on the UI thread once it is there, as it did right after it before.
  fetching_ = true;
  if (fetch_.joinable()) fetch_.join();
  fetch_ = std::thread([this, life = life_.Token(), vid = source_.videoId] {
    std::string playAuth = ParseGetPalyVideoCode(vid);
    win::PostTask(life, [this, playAuth = std::move(playAuth)] { OnPlayAuth(playAuth); });
  });
}

void AlivcDownloadItemWidget::OnPlayAuth(const std::string& playAuth) {
  fetching_ = false;
  if (dropped_) return;
  source_.playAuth = playAuth;
  Prepare();
  if (startPending_) StartDownloader();
}

void AlivcDownloadItemWidget::Prepare() {
  LogNormal("开始准备下载");
  if (!downloader_) {
    LogNormal("创建下载器");
    downloader_ = vod::MediaDownloader::CreateMediaDownloader();
    downloader_->SetListener(this);
  }
  LogNormal("准备PlayAuth");
  vod::VidAuthSource source;
  source.InitWithVid(source_.videoId, source_.playAuth, kRegion, nullptr);
  downloader_->Prepare(source);
}

void AlivcDownloadItemWidget::Start() {
  if (!downloader_ && !fetching_) return;
  started_ = true;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (record_) record_->state = DS_DOWNLOADING;
  }
  if (fetching_) {
    startPending_ = true;  // the downloader starts once it is prepared
    return;
  }
  StartDownloader();
}

void AlivcDownloadItemWidget::StartDownloader() {
  startPending_ = false;
  LogNormal("开始下载");
  downloader_->SelectTrack(0);
  downloader_->SetSaveDir(saveFolder_);
  if (!failed_) downloader_->Start();
}

void AlivcDownloadItemWidget::StopAndDelete() {
  if (started_ && fetching_) {
    // Deleted before it could start: the play auth, when it comes, is dropped.
    dropped_ = true;
    startPending_ = false;
    ::rmdir(saveFolder_.c_str());
    return;
  }
  if (!started_ || !downloader_ || failed_) return;
  downloader_->Stop();
  downloader_->DeleteFile();
  vod::MediaDownloader::DestroyDownloader(std::move(downloader_));
  // Only an empty folder goes: files the user put there stay.
  ::rmdir(saveFolder_.c_str());
}

DownloadRecord AlivcDownloadItemWidget::Record() const {
  std::lock_guard<std::mutex> lock(recordMutex_);
  return record_ ? *record_ : DownloadRecord{};
}

void AlivcDownloadItemWidget::PostRecord(win::HWND window, win::UINT message, win::WPARAM wParam) {
  DownloadRecord copy;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (!record_) return;
    copy = *record_;
  }
  win::PostMessage(window, message, wParam, 0, win::MakePayload(std::move(copy)));
}

void AlivcDownloadItemWidget::OnPrepared(vod::MediaDownloader* downloader, const vod::MediaInfo& info) {
  (void)downloader;
  (void)info;
  LogNormal("下载准备完成");
  PostRecord(window_, WM_DOWNLOAD_RESULT, 4);
}

void AlivcDownloadItemWidget::OnError(vod::MediaDownloader* downloader, const vod::ErrorInfo& error) {
  (void)downloader;
  LogNarrow(error.message);
  failed_ = true;
  PostRecord(window_, WM_DOWNLOAD_RESULT, 1);
}

void AlivcDownloadItemWidget::OnDownloadingProgress(vod::MediaDownloader* downloader, int percent) {
  (void)downloader;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (record_) record_->kind = DT_VIDEO;
  }
  PostRecord(window_, WM_DOWNLOAD_PROGRESS, static_cast<win::WPARAM>(percent));
}

void AlivcDownloadItemWidget::OnCompletion(vod::MediaDownloader* downloader) {
  (void)downloader;
  LogNormal("onCompletion 下载完成");
  win::HWND target;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    target = record_ ? record_->window : nullptr;
  }
  PostRecord(target, WM_DOWNLOAD_RESULT, 0);
  completed_ = true;
}
