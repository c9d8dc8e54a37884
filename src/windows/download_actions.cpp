// Download actions of the course page: starts, bulk jobs, row updates and counters.
#include "windows/download_actions.h"

#include <cassert>
#include <charconv>
#include <filesystem>
#include <thread>

#include "api/course_replies.h"
#include "download/download_registry.h"
#include "download/file_download.h"
#include "download/safe_file_name.h"
#include "shell/log.h"
#include "shell/sysinfo.h"
#include "storage/course_db.h"
#include "win/window.h"
#include "windows/download_naming.h"
#include "windows/message_box_dlg.h"

namespace {

// The busy colour marks a row's percent caption (OnPercent); the row colour comes back with a
// status caption.
constexpr dui::Color kBusyTextColor = 0xFFFF854D;
constexpr dui::Color kRowTextColor = 0xFF4D4D4D;
// The download windows open beside their button, 360 × 638.
constexpr int kManagerOffsetX = -252;
constexpr int kManagerOffsetY = 19;
constexpr int kManagerWidth = 360;
constexpr int kManagerHeight = 638;

// Reads the row index a control carries as user data. It must be all decimal digits and below
// count: with count 5, "3" gives 3, while "3a", "" and "-1" fail, and "7" fails after index was
// set to 7.
bool IndexOf(const dui::CControlUI* control, size_t count, size_t& index) {
  if (!control) return false;
  const std::string& data = control->GetUserData();
  int value = -1;
  auto [ptr, ec] = std::from_chars(data.data(), data.data() + data.size(), value);
  if (data.empty() || ec != std::errc() || ptr != data.data() + data.size() || value < 0) return false;
  index = static_cast<size_t>(value);
  return index < count;
}

// Rounds kilobytes down to megabytes but never turns a non-zero size into 0: 0 → 0, 500 → 1, 2047
// → 1, 2048 → 2.
int64_t MegabytesOfKilobytes(int64_t kb) {
  int64_t mb = kb / 1024;
  return mb == 0 && kb != 0 ? 1 : mb;
}

}  // namespace

// The two selections get lambdas rather than lists, so they work on the list of the class selected
// at the moment of each call. m_alive holds this object's address; worker tasks keep weak copies
// and do nothing once the destructor has released it.
DownloadActions::DownloadActions(dui::CPaintManagerUI& pm, DownloadActionsHost& host, LessonListsPort& lessons,
                                 DownloadWindowsPort& windows, DownloadSettings& settings, HandoutLists& handouts)
    : m_pm(pm),
      m_host(host),
      m_lessons(lessons),
      m_windows(windows),
      m_settings(settings),
      m_handouts(handouts),
      m_videoSel(pm, DownloadSelection::kVideo, [this] { return CurrentList(true); }, true),
      m_docSel(pm, DownloadSelection::kDoc, [this] { return CurrentList(false); }, false),
      m_alive(std::make_shared<DownloadActions*>(this)) {
  // Controls are found by name once; each may be null and is checked where it is used.
  m_optVideoList = pm.FindControlAs<dui::COptionUI>("optVideoList");
  m_optJiangYiList = pm.FindControlAs<dui::COptionUI>("optJiangYiList");
  m_optVideoListLine = pm.FindControlAs<dui::CControlUI>("optVideoListLine");
  m_optJiangYiListLine = pm.FindControlAs<dui::CControlUI>("optJiangYiListLine");
  m_vlMainVideoList = pm.FindControlAs<dui::CControlUI>("vlMainVideoList");
  m_vlMainJyList = pm.FindControlAs<dui::CControlUI>("vlMainJyList");
  m_hLayDownVideo = pm.FindControlAs<dui::CControlUI>("hLayDownVideo");
  m_hLayDownDoc = pm.FindControlAs<dui::CControlUI>("hLayDownDoc");
  m_lbVideoDownCount = pm.FindControlAs<dui::CLabelUI>("lbVideoDownCount");
  m_lbDocDownCount = pm.FindControlAs<dui::CLabelUI>("lbDocDownCount");
  m_btnDownloadVideoMgr = pm.FindControlAs<dui::CControlUI>("btnDownloadVideoMgr");
  m_btnDownloadDocMgr = pm.FindControlAs<dui::CControlUI>("btnDownloadDocMgr");
}

DownloadActions::~DownloadActions() = default;

dui::CListUI* DownloadActions::CurrentList(bool video) {
  std::string classId, className;
  // Null when no class is selected or its id is empty; lesson lists come from the lesson port and
  // handout lists from HandoutLists.
  if (!m_host.GetSelectedClass(classId, className) || classId.empty()) return nullptr;
  return video ? m_lessons.FindLessonList(classId) : m_handouts.FindHandoutList(classId);
}

dui::CContainerUI* DownloadActions::FindRow(dui::CListUI* list, const std::string& itemId) {
  // A row matches when its user data equals the item id exactly; null when none matches.
  for (auto* row : DownloadSelection::RowsOf(list))
    if (row->GetUserData() == itemId) return row;
  return nullptr;
}

bool DownloadActions::Notify(dui::TNotifyUI& msg) {
  if (!msg.pSender) return false;
  const std::string& name = msg.pSender->GetName();
  if (msg.sType == dui::kNotifyClick) {
    // Each click name maps to one action; any other click is left to the caller.
    if (name == "btnVideoDown") OnVideoRowButton(msg.pSender);
    else if (name == "btnDocDown") OnDocRowButton(msg.pSender);
    else if (name == "btnDocLook") ViewHandout(msg.pSender);
    else if (name == "btnDownloadVideo") StartBulk(true);
    else if (name == "btnDownloadDoc") StartBulk(false);
    else if (name == "btnDownVideoCancel") CancelVideoSelect();
    else if (name == "btnDownDocCancel") CancelDocSelect();
    else if (name == "btnDownloadVideoMgr") ShowDownloadWindow(true);
    else if (name == "btnDownloadDocMgr") ShowDownloadWindow(false);
    else return false;
    return true;
  }
  if (msg.sType == dui::kNotifySelectChanged) {
    // Select-change messages from anything but an option are not handled.
    auto* option = dynamic_cast<dui::COptionUI*>(msg.pSender);
    if (!option) return false;
    if (name == "optJiangYiList") {
      // The handout tab reacts only when its option becomes selected, not when it is cleared.
      if (option->IsSelected()) ShowHandoutTab();
    } else if (name == "optDownloadAllVideo") {
      m_videoSel.SelectAll(option->IsSelected());
    } else if (name == "optDownloadAllDoc") {
      m_docSel.SelectAll(option->IsSelected());
    } else if (name == "optSelectVideo") {
      m_videoSel.RowOptionChanged(option);
    } else if (name == "optSelectDoc") {
      m_docSel.RowOptionChanged(option);
    } else {
      return false;
    }
    return true;
  }
  if (msg.sType == dui::kNotifyItemClick) {
    // A row click toggles that row in the selection mode of the tab now shown, video first.
    if (m_videoSel.IsTabSelected() && m_videoSel.IsOn())
      m_videoSel.ToggleRow(msg.pSender);
    else if (m_docSel.IsTabSelected() && m_docSel.IsOn())
      m_docSel.ToggleRow(msg.pSender);
    return false;  // the lists' own handling (selection) goes on
  }
  return false;
}

bool DownloadActions::HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::Message* msg) {
  // All four messages count as handled even when their payload is missing.
  assert(win::IsUiThread());
  switch (uMsg) {
    case WM_DOWNLOAD_PERCENT:
      if (msg)
        if (auto* record = win::PayloadAs<DownloadRecord>(msg->payload))
          OnPercent(static_cast<int>(wParam), *record);
      return true;
    case WM_DOWNLOAD_STATUS_TEXT:
      if (msg)
        if (auto* status = win::PayloadAs<DownloadStatusText>(msg->payload)) OnStatusText(*status);
      return true;
    case WM_MAINDLG_BULK_VIDEO_DONE:
    case WM_MAINDLG_BULK_DOC_DONE: {
      // The payload is moved into an owned job. A missing one becomes an empty job, whose empty
      // classId makes the Finish step register nothing while still clearing the running flag and
      // giving the tree its mouse input back.
      std::unique_ptr<BulkDownloadJob> job;
      if (msg)
        if (auto* payload = win::PayloadAs<BulkDownloadJob>(msg->payload))
          job = std::make_unique<BulkDownloadJob>(std::move(*payload));
      if (!job) job = std::make_unique<BulkDownloadJob>();
      if (uMsg == WM_MAINDLG_BULK_VIDEO_DONE)
        FinishVideoJob(std::move(job));
      else
        FinishDocJob(std::move(job));
      return true;
    }
    default:
      return false;
  }
}

void DownloadActions::ShowHandoutTab() {
  if (m_optVideoListLine) m_optVideoListLine->SetVisible(false);
  if (m_optJiangYiListLine) m_optJiangYiListLine->SetVisible(true);
  if (m_vlMainVideoList) m_vlMainVideoList->SetVisible(false);
  if (m_vlMainJyList) m_vlMainJyList->SetVisible(true);
  if (m_hLayDownVideo) m_hLayDownVideo->SetVisible(false);
  if (m_hLayDownDoc) m_hLayDownDoc->SetVisible(true);
  // Video selection mode ends when the handout tab opens, unless a video bulk job is running;
  // FinishVideoJob then calls FinishBulk.
  if (m_videoSel.IsOn() && !m_videoBulkRunning) m_videoSel.Leave();
  LoadHandouts();
}

void DownloadActions::OnLessonTabShown() {
  // Selection mode belongs to the tab it was started on.
  if (m_docSel.IsOn() && !m_docBulkRunning) m_docSel.Leave();
}

void DownloadActions::OnClassSelected() {
  // Both selection modes end before the new class's handouts load.
  CancelVideoSelect();
  CancelDocSelect();
  LoadHandouts();
}

void DownloadActions::LoadHandouts() {
  std::string classId, className;
  if (!m_host.GetSelectedClass(classId, className) || classId.empty()) return;
  // The second argument says whether the handout tab is the one selected.
  m_handouts.LoadHandouts(classId, m_optJiangYiList && m_optJiangYiList->IsSelected());
}

void DownloadActions::ViewHandout(dui::CControlUI* button) {
  std::string classId, className;
  if (!m_host.GetSelectedClass(classId, className) || classId.empty()) return;
  const std::vector<HandoutInfo>* handouts = m_handouts.Cached(classId);
  size_t index = 0;
  // The button's user data is the row index into the cached handouts; a bad or out-of-range index
  // does nothing.
  if (!handouts || !IndexOf(button, handouts->size(), index)) return;
  DownloadRecord record;
  // Only a registered handout can be viewed; its folder field holds the full file path (dir plus
  // file name, see StartDocDownload).
  if (!DownloadRegistry::Get().FindRecord(classId, (*handouts)[index].id, record, DT_DOCUMENT)) return;
  std::error_code ec;
  // This overload reports through ec and does not throw; an error reads as a missing file.
  if (!std::filesystem::exists(record.folder, ec)) {
    ShowTip(m_pm.GetPaintWindow(), "文件不存在");
    return;
  }
  m_windows.ViewHandoutFile(record.folder);
}

void DownloadActions::OnVideoRowButton(dui::CControlUI* button) {
  std::string classId, className;
  if (!m_host.GetSelectedClass(classId, className) || classId.empty()) return;
  const std::vector<LessonInfo>* lessons = m_lessons.CachedLessons(classId);
  size_t index = 0;
  if (!lessons || !IndexOf(button, lessons->size(), index)) return;
  const LessonInfo& lesson = (*lessons)[index];
  // The caption decides: "下载" starts a download and shows "下载中" at once, "已暂停" starts the item
  // again, "已下载" and "下载中" do nothing, and any other caption, e.g. "42%" from OnPercent, pauses
  // the item.
  const std::string text = button->GetText();
  if (text == "下载") {
    button->SetText("下载中");
    StartVideoDownload(classId, className, lesson.video, lesson.name);
  } else if (text == "已暂停") {
    m_windows.StartVideoItem(classId, lesson.video);
  } else if (text != "已下载" && text != "下载中") {
    m_windows.PauseVideoItem(classId, lesson.video);
  }
}

void DownloadActions::OnDocRowButton(dui::CControlUI* button) {
  std::string classId, className;
  if (!m_host.GetSelectedClass(classId, className) || button->GetUserData().empty()) return;
  const std::vector<HandoutInfo>* handouts = m_handouts.Cached(classId);
  size_t index = 0;
  if (!handouts || !IndexOf(button, handouts->size(), index)) return;
  // The clicked row is also selected in the handout list.
  if (dui::CListUI* list = m_handouts.FindHandoutList(classId)) list->SelectItem(static_cast<int>(index), true);
  const HandoutInfo handout = (*handouts)[index];
  const std::string text = button->GetText();
  // Captions: "下载" starts, "已暂停" resumes, "已下载" does nothing, and any other caption, such as a
  // percent, pauses.
  if (text == "下载")
    StartDocDownload(handout, className);
  else if (text == "已暂停")
    m_windows.ResumeDocItem(handout.class_id, handout.id);
  else if (text != "已下载")
    m_windows.PauseDocItem(handout.class_id, handout.id);
}

void DownloadActions::StartVideoDownload(const std::string& classId, const std::string& className,
                                         const std::string& videoId, const std::string& lessonName) {
  // The video-info request goes to the network: it runs on a worker, and the
  // registration continues on the UI thread while this object still exists.
  std::weak_ptr<DownloadActions*> guard = m_alive;
  // Every argument is captured by value and only the weak guard stands for this object, because
  // the detached thread can outlive both the caller's strings and the object.
  std::thread([guard, classId, className, videoId, lessonName] {
    int64_t size = 0;
    std::string url = ParseGetVideoInfo(videoId, size);
    // The result is posted to the UI thread; once this object is destroyed guard.lock fails and
    // the result is dropped.
    win::PostTask([guard, classId, className, videoId, lessonName, url, size] {
      if (auto alive = guard.lock()) (*alive)->ContinueVideoDownload(classId, className, videoId, lessonName, url, size);
    });
  }).detach();
}

void DownloadActions::ContinueVideoDownload(const std::string& classId, const std::string& className,
                                            const std::string& videoId, const std::string& lessonName,
                                            const std::string& url, int64_t size) {
  assert(win::IsUiThread());
  LogRaw(url);
  std::string dir;
  // A missing URL, a non-positive size or no folder from ChooseDownloadDir, which gets the video's
  // size and fills dir, ends the start here.
  if (url.empty() || size <= 0 || !m_settings.ChooseDownloadDir(DT_VIDEO, size, dir)) {
    // Nothing was started: the row offers the download again.
    ResetVideoButton(classId, videoId);
    return;
  }
  LogRaw("set11");
  LogRaw(dir);
  // fileName is only written to the log.
  const std::string fileName = UrlFileNameWithoutQuery(url);
  LogRaw("filename");
  LogRaw(fileName);

  DownloadRecord record;
  record.window = m_windows.VideoWindow();
  record.classId = classId;
  record.itemId = videoId;
  record.url = url;
  record.totalSize = size;
  record.className = className;
  // The saved name is the lesson name plus the extension chosen for the URL, passed through
  // SafeFileName; folder is that name appended directly to dir.
  record.displayName = SafeFileName(lessonName + SingleVideoExtension(url));
  record.folder = dir + record.displayName;
  record.kind = DT_VIDEO;
  // downloaded starts at the size of any file already at that path.
  record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder));
  // On success the database gets status "1" and dir becomes the last download folder. When the
  // registry refuses the record, the video window's item for this class and video is started
  // instead.
  if (!RegisterVideo(record, "1", &dir)) m_windows.StartVideoItem(classId, videoId);
}

void DownloadActions::ResetVideoButton(const std::string& classId, const std::string& videoId) {
  dui::CContainerUI* row = FindRow(m_lessons.FindLessonList(classId), videoId);
  dui::CControlUI* button = row ? row->FindSubControl("btnVideoDown") : nullptr;
  // Only a caption still reading "下载中" is reset, so a row that has since shown a percent or a
  // status keeps it.
  if (button && button->GetText() == "下载中") {
    button->SetTextColor(kRowTextColor);
    button->SetText("下载");
  }
}

bool DownloadActions::RegisterVideo(DownloadRecord record, const std::string& status, const std::string* saveDir) {
  DownloadRegistry& registry = DownloadRegistry::Get();
  // When AddRecord refuses the record nothing else is done and false goes back.
  if (!registry.AddRecord(record, DT_VIDEO)) return false;
  if (saveDir) m_settings.SaveLastDownloadDir(*saveDir);
  m_windows.AddVideoItem(record);
  UpdateCountDownVideo();
  // The downloader belongs to a copy; the registered record is replaced by one that
  // carries it.
  DownloadRecord started = record;
  // Only a record in the DS_WAITING state gets a downloader; the window's item was added from the
  // plain record before.
  if (started.state == DS_WAITING) started.downloader = m_windows.CreateVideoDownloader(started);
  registry.RemoveRecord(started.classId, started.itemId, DT_VIDEO);
  // OnStatusText later finds the downloader through this registered copy.
  registry.AddRecord(started, DT_VIDEO);
  CourseDB& db = CourseDB::Get();
  db.InsertClass(record.classId, record.className, DT_VIDEO);
  // The total size goes to the database as decimal text; status is "1" from a single start and "0"
  // from a bulk job.
  db.InsertLesson(record.classId, record.itemId, record.displayName, record.url, std::to_string(record.totalSize),
                  record.folder, status);
  return true;
}

void DownloadActions::StartDocDownload(const HandoutInfo& handout, const std::string& className) {
  std::string dir;
  // The folder check uses HandoutMegabytes of the size, while the record stores HandoutKilobytes
  // of it.
  if (!m_settings.ChooseDownloadDir(DT_DOCUMENT, HandoutMegabytes(handout.file_size), dir)) return;
  DownloadRecord record;
  record.window = m_windows.DocWindow();
  record.classId = handout.class_id;
  record.itemId = handout.id;
  record.totalSize = HandoutKilobytes(handout.file_size);
  record.className = className;
  record.url = handout.file_url;
  record.displayName = HandoutFileName(handout.name, handout.file_url);
  record.folder = dir + record.displayName;
  record.kind = DT_DOCUMENT;
  // The existing file's bytes divided by 1024 match totalSize in kilobytes: 3000 bytes give 2.
  record.downloaded = static_cast<int64_t>(GetFileSizeOf(record.folder) / 1024);
  // A refused registration resumes the handout window's item for this class and handout instead.
  if (!RegisterDoc(record, &dir)) m_windows.ResumeDocItem(record.classId, record.itemId);
}

bool DownloadActions::RegisterDoc(const DownloadRecord& record, const std::string* saveDir) {
  if (!DownloadRegistry::Get().AddRecord(record, DT_DOCUMENT)) return false;
  if (saveDir) m_settings.SaveLastDownloadDir(*saveDir);
  m_windows.AddDocItem(record);
  UpdateCountDownDoc();
  // A failed AddDownloadTask is only logged; the record stays registered and the item stays in the
  // window.
  if (!AddDownloadTask(record)) LogError("StartDocDownload no worker pool for " + record.itemId);
  CourseDB& db = CourseDB::Get();
  db.InsertClass(record.classId, record.className, DT_DOCUMENT);
  db.InsertDocment(record.classId, record.itemId, record.displayName, record.url, std::to_string(record.totalSize),
                   record.folder);
  return true;
}

void DownloadActions::StartBulk(bool video) {
  DownloadSelection& sel = video ? m_videoSel : m_docSel;
  // Nothing happens unless DownloadClicked returns true, or while a job of the same kind runs, so
  // at most one video job and one handout job run at a time.
  if (!sel.DownloadClicked()) return;
  if (IsBulkRunning(video)) return;
  (video ? m_videoBulkRunning : m_docBulkRunning) = true;
  // The tree's mouse input stays off until the Finish step, so the selected class cannot change
  // while the job runs.
  m_host.SetTreeMouseEnabled(false);
  sel.DisableWhileRunning();

  // The selection is read here, on the UI thread; the worker gets owned copies.
  BulkDownloadJob job;
  std::vector<LessonInfo> lessons;
  std::vector<HandoutInfo> handouts;
  std::string classId, className;
  // With no selected class or no list the job keeps an empty classId, which the Finish step treats
  // as nothing to register.
  if (m_host.GetSelectedClass(classId, className) && !classId.empty() && CurrentList(video)) {
    job.classId = classId;
    job.className = className;
    const std::vector<int> indexes = sel.SelectedIndexes();
    if (video) {
      // Indexes past the cached rows are skipped.
      if (const auto* cached = m_lessons.CachedLessons(classId))
        for (int i : indexes)
          if (static_cast<size_t>(i) < cached->size()) lessons.push_back((*cached)[i]);
    } else if (const auto* cached = m_handouts.Cached(classId)) {
      for (int i : indexes)
        if (static_cast<size_t>(i) < cached->size()) handouts.push_back((*cached)[i]);
    }
  }
  win::HWND main = m_pm.GetPaintWindow();
  win::HWND itemWindow = video ? m_windows.VideoWindow() : m_windows.DocWindow();
  // The worker gets moved, owned copies and window handles, never this, so it needs no liveness
  // guard; its result reaches the UI thread as a posted message.
  std::thread([main, itemWindow, video, job = std::move(job), lessons = std::move(lessons),
               handouts = std::move(handouts)]() mutable {
    if (video) {
      for (const LessonInfo& lesson : lessons) {
        int64_t size = 0;
        std::string url = ParseGetVideoInfo(lesson.video, size);
        LogRaw(url);
        // Lessons without a URL or with a non-positive size are left out; folder and downloaded
        // are filled later, once a folder is chosen.
        if (url.empty() || size <= 0) continue;
        DownloadRecord r;
        r.window = itemWindow;
        r.classId = job.classId;
        r.itemId = lesson.video;
        r.lessonId = lesson.id;
        r.url = url;
        r.totalSize = size;
        r.className = job.className;
        r.displayName = SafeFileName(lesson.name + BulkVideoExtension(url));
        r.kind = DT_VIDEO;
        job.records.push_back(std::move(r));
      }
    } else {
      for (const HandoutInfo& handout : handouts) {
        // Handouts without a file URL are left out.
        if (handout.file_url.empty()) continue;
        DownloadRecord r;
        r.window = itemWindow;
        r.classId = handout.class_id;
        r.itemId = handout.id;
        r.totalSize = HandoutKilobytes(handout.file_size);
        r.className = job.className;
        r.url = handout.file_url;
        r.displayName = HandoutFileName(handout.name, handout.file_url);
        r.kind = DT_DOCUMENT;
        job.records.push_back(std::move(r));
      }
    }
    // The job travels as the message payload; HandleMessage moves it out and calls the matching
    // Finish step.
    win::PostMessage(main, video ? WM_MAINDLG_BULK_VIDEO_DONE : WM_MAINDLG_BULK_DOC_DONE, 0, 0,
                     win::MakePayload(std::move(job)));
  }).detach();
}

void DownloadActions::FinishVideoJob(std::unique_ptr<BulkDownloadJob> job) {
  if (!job->classId.empty()) {
    int64_t total = 0;
    // The summed sizes choose one folder for the whole job.
    for (const DownloadRecord& r : job->records) total += r.totalSize;
    std::string dir;
    // With no folder chosen, the job's records are dropped; the running flag and tree input are
    // still restored below.
    if (m_settings.ChooseDownloadDir(DT_VIDEO, total, dir)) {
      bool added = false;
      for (DownloadRecord& r : job->records) {
        r.folder = dir + r.displayName;
        r.downloaded = static_cast<int64_t>(GetFileSizeOf(r.folder));
        // Records the registry refuses are skipped; the last folder is saved once, and only when
        // at least one record was added.
        if (RegisterVideo(r, "0", nullptr)) added = true;
      }
      LogRaw(dir);
      if (added) m_settings.SaveLastDownloadDir(dir);
    }
  }
  m_videoBulkRunning = false;
  m_videoSel.FinishBulk();
  m_host.SetTreeMouseEnabled(true);
}

void DownloadActions::FinishDocJob(std::unique_ptr<BulkDownloadJob> job) {
  if (!job->classId.empty()) {
    int64_t total = 0;
    // Each handout counts at least 1 MB, so three 500 KB handouts give 3, not 1.
    for (const DownloadRecord& r : job->records) total += MegabytesOfKilobytes(r.totalSize);
    std::string dir;
    if (m_settings.ChooseDownloadDir(DT_DOCUMENT, total, dir)) {
      for (DownloadRecord& r : job->records) {
        r.folder = dir + r.displayName;
        r.downloaded = static_cast<int64_t>(GetFileSizeOf(r.folder) / 1024);
        // Records the registry refuses are skipped.
        RegisterDoc(r, nullptr);
      }
    }
  }
  m_docBulkRunning = false;
  m_docSel.FinishBulk();
  m_host.SetTreeMouseEnabled(true);
}

void DownloadActions::OnPercent(int percent, const DownloadRecord& record) {
  dui::CListUI* list = nullptr;
  const char* button = nullptr;
  // Video records update "btnVideoDown" in the lesson list and handout records "btnDocDown" in the
  // handout list; a record whose row is not found is left alone.
  if (record.kind == DT_VIDEO) {
    list = m_lessons.FindLessonList(record.classId);
    button = "btnVideoDown";
  } else if (record.kind == DT_DOCUMENT) {
    list = m_handouts.FindHandoutList(record.classId);
    button = "btnDocDown";
  }
  dui::CContainerUI* row = FindRow(list, record.itemId);
  dui::CControlUI* down = row ? row->FindSubControl(button) : nullptr;
  if (!down) return;
  down->SetTextColor(kBusyTextColor);
  // The caption becomes the percent, e.g. "42%", which the row-button handlers treat as a running
  // item to pause.
  down->SetText(std::to_string(percent) + "%");
}

void DownloadActions::OnStatusText(const DownloadStatusText& status) {
  const DownloadRecord& record = status.record;
  const std::string& text = status.text;
  if (record.kind == DT_VIDEO) {
    // Video rows take only the paused and finished captions; other status texts leave the percent
    // caption in place.
    if (text == "已暂停" || text == "已下载") {
      dui::CContainerUI* row = FindRow(m_lessons.FindLessonList(record.classId), record.itemId);
      if (dui::CControlUI* down = row ? row->FindSubControl("btnVideoDown") : nullptr) {
        down->SetTextColor(kRowTextColor);
        down->SetText(text);
        // A finished row's button is disabled.
        down->SetEnabled(text != "已下载");
      }
    }
  } else if (record.kind == DT_DOCUMENT) {
    // Handout rows take every status text, and the view button follows whether that text is "已下载".
    dui::CContainerUI* row = FindRow(m_handouts.FindHandoutList(record.classId), record.itemId);
    if (row) {
      if (dui::CControlUI* down = row->FindSubControl("btnDocDown")) {
        down->SetTextColor(kRowTextColor);
        down->SetText(text);
        down->SetEnabled(text != "已下载");
      }
      HandoutLists::SetLookButtonState(row->FindSubControl("btnDocLook"), text == "已下载");
    }
  }
  if (text == "下载失败") {
    // The registered record, not the message's copy, says which downloader is current.
    DownloadRecord registered;
    // The downloader is deleted only when the registered record holds one, and the record is then
    // stored with a null downloader, so a second failure message finds nothing to delete.
    if (DownloadRegistry::Get().FindRecord(record.classId, record.itemId, registered, record.kind) &&
        registered.downloader) {
      m_windows.DeleteVideoDownloader(registered.downloader);
      registered.downloader = nullptr;
      DownloadRegistry::Get().UpdateRecord(registered, record.kind);
    }
  }
}

void DownloadActions::UpdateCountDownVideo() {
  // The count comes from the download window; the label shows it and hides at zero.
  int count = m_windows.UnfinishedVideoCount();
  if (!m_lbVideoDownCount) return;
  m_lbVideoDownCount->SetText(std::to_string(count));
  m_lbVideoDownCount->SetVisible(count != 0);
}

void DownloadActions::UpdateCountDownDoc() {
  int count = m_windows.UnfinishedDocCount();
  if (!m_lbDocDownCount) return;
  m_lbDocDownCount->SetText(std::to_string(count));
  m_lbDocDownCount->SetVisible(count != 0);
}

void DownloadActions::ShowDownloadWindow(bool video) {
  dui::CControlUI* button = video ? m_btnDownloadVideoMgr : m_btnDownloadDocMgr;
  win::HWND window = video ? m_windows.VideoWindow() : m_windows.DocWindow();
  win::RECT main{};
  if (!button || !window || !win::GetWindowRect(m_pm.GetPaintWindow(), &main)) return;
  // The window is placed from its button's position plus the main window's origin, shifted by the
  // fixed offsets: a button at left 700 in a main window at left 100 gives x = 700 + 100 − 252 =
  // 548.
  int x = button->GetPos().left + main.left + kManagerOffsetX;
  int y = button->GetPos().top + main.top + kManagerOffsetY;
  win::MoveWindow(window, x, y, kManagerWidth, kManagerHeight, true);
  win::ShowWindow(window, win::SW_SHOW);
}
