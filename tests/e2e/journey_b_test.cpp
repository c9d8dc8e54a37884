// Journey B through the real qalm executable: restart with automatic login; a lesson and
// two handouts downloaded into a chosen folder; SIGKILL mid-download and restart;
// downloads restored and finished; offline playback and the handout viewer with the
// school stopped; files byte-identical to the school's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/download_screen.h"
#include "e2e/journeys.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
namespace mw = main_window;
namespace fd = folder_dialog;
namespace dp = download_panel;

// The first lesson of the first class (3 minutes, 90 plain segments) and the class's
// first two handouts, by their rows on the course page.
constexpr const char* kLessonVideo = "7c2e1d3b0f4e5a6b9d8c2f3e4a5b6c7d";
constexpr int kLessonRow = 0;
constexpr const char* kHandoutIds[] = {"1010101", "1010102"};
// The school sends the lesson's segments this slowly until the client is killed, so the
// download is still running when the download window is looked at and the client dies.
constexpr int kSlowBytesPerSecond = 96 * 1024;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The segments a playlist names, in order.
std::vector<std::string> PlaylistEntries(const fs::path& playlist) {
  std::vector<std::string> names;
  std::ifstream in(playlist);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// Size and modification time of each whole file in a folder (".part" files are
// transfers in progress).
std::map<std::string, std::pair<uintmax_t, int64_t>> CompleteFiles(const fs::path& folder) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().extension() == ".part") continue;
    struct stat st {};
    if (stat(entry.path().c_str(), &st) != 0) continue;
    files[entry.path().filename().string()] = {static_cast<uintmax_t>(st.st_size),
                                               st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return files;
}

template <class Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

class JourneyB : public Journeys {
 protected:
  // The folder chosen in the picker: a plain path a user would type.
  std::string Chosen() const { return chosen_; }
  void SetUp() override {
    Journeys::SetUp();
    if (HasFatalFailure()) return;
    chosen_ = Home().Root() + "/Lessons";
    fs::create_directories(chosen_);
  }

  // The lesson's own folder under the chosen one (named after the lesson by the client).
  fs::path LessonFolder() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(chosen_, ec))
      if (fs::exists(entry.path() / (std::string(kLessonVideo) + "_0.manifest"), ec)) return entry.path();
    return {};
  }
  size_t LessonSegmentsDone() const {
    const fs::path folder = LessonFolder();
    if (folder.empty()) return 0;
    size_t n = 0;
    for (const auto& [name, info] : CompleteFiles(folder))
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ts") == 0) ++n;
    return n;
  }
  bool LessonComplete() const {
    const fs::path folder = LessonFolder();
    std::error_code ec;
    return !folder.empty() && fs::exists(folder / (std::string(kLessonVideo) + "_0.m3u8"), ec);
  }

  // The school's bytes of a handout, fetched at its signed address (again when the
  // faults pass's dropped connection happened to hit this fetch rather than the client's).
  std::string SchoolHandout(const std::string& id) {
    const std::string url = School().SignedUrl("/files/handouts/" + id + ".pdf");
    if (url.rfind(School().BaseUrl(), 0) != 0) return {};
    std::string bytes;
    for (int attempt = 0; attempt < 2 && bytes.empty(); ++attempt)
      bytes = School().Admin(url.substr(School().BaseUrl().size()));
    return bytes;
  }
  // The downloaded file holding exactly these bytes, empty when none does.
  fs::path DownloadedCopy(const std::string& bytes) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(chosen_, ec))
      if (entry.is_regular_file(ec) && entry.file_size(ec) == bytes.size() && ReadWhole(entry.path()) == bytes)
        return entry.path();
    return {};
  }

  WindowRef Main() { return WaitForWindow(mw::kClass, 30s); }
  int MainWidth() { return WindowGeometry(Main()).width; }

  // The course page fills the screen, so every column of the lesson list shows.
  void Maximise() {
    const WindowRef main = Main();
    ASSERT_TRUE(main);
    Click(main, mw::kMaximize.x, mw::kMaximize.y);
    ASSERT_TRUE(WaitUntil([&] { return WindowGeometry(main).width > mw::kWidth; }, 10s)) << "the main window did not maximise";
  }

  // Clicks a download button until the folder dialog comes: a list still loading takes
  // no click, and a start asks the school first.
  WindowRef ClickForFolderDialog(Point point) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      Click(Main(), point.x, point.y);
      if (WindowRef dialog = WaitForUntitled(fd::kClass, 15s)) return dialog;
    }
    return {};
  }

  void ConfirmFolderDialog(WindowRef dialog) {
    Click(dialog, fd::kOk.x, fd::kOk.y);
    EXPECT_TRUE(WaitForNoWindow(ClientWindow(fd::kClass), 10s)) << "the folder dialog stayed open";
  }

  // Opens the download panel of the tab shown and keeps the pointer on it.
  WindowRef OpenDownloadPanel() {
    const WindowRef main = Main();
    const Point manager = mw::DownloadManager(WindowGeometry(main).width);
    Click(main, manager.x, manager.y);
    const WindowRef panel = WaitForWindow(dp::kClass, 10s);
    if (panel) MoveTo(panel, dp::kWidth / 2, dp::kHeight - 40);
    return panel;
  }

  // The pointer leaves the panel, which then hides, so it covers no row of the page.
  void LeaveDownloadPanel() {
    MoveTo(Main(), 124, 500);  // over the course tree
    EXPECT_TRUE(WaitForNoWindow(ClientWindow(dp::kClass), 10s)) << "the download panel stayed when the pointer left";
  }

  void ArmSlowLesson() {
    const std::string prefix = std::string("/vod/media/") + kLessonVideo + "/seg_";
    // The faults pass also cuts the first segment short, which the download retries.
    if (GetParam() == Pass::Faults) {
      EXPECT_NE(School().Admin("/admin/fault?prefix=" + prefix + "&kind=drop&count=1&value=4096"), "");
    }
    EXPECT_NE(School().Admin("/admin/fault?prefix=" + prefix + "&kind=slow&count=100000&value=" +
                             std::to_string(kSlowBytesPerSecond)),
              "");
  }

  // After the kill the school is fast again; the faults pass keeps its slow API.
  void RearmAfterKill() {
    EXPECT_NE(School().Admin("/admin/clear"), "");
    if (GetParam() == Pass::Faults) {
      EXPECT_NE(School().Admin("/admin/fault?prefix=/api/&kind=delay&count=100000&value=2000"), "");
    }
  }

  // Both handouts complete on disk; in the faults pass the first one's connection was
  // cut, its item shows the failure, and a click on its status button starts it again.
  void FinishHandouts() {
    std::vector<std::string> bytes;
    for (const char* id : kHandoutIds) bytes.push_back(SchoolHandout(id));
    for (const std::string& b : bytes) ASSERT_FALSE(b.empty()) << "the school gave no handout";
    auto allThere = [&] {
      for (const std::string& b : bytes)
        if (DownloadedCopy(b).empty()) return false;
      return true;
    };
    if (WaitUntil(allThere, GetParam() == Pass::Faults ? 15s : 60s)) return;
    ASSERT_EQ(GetParam(), Pass::Faults) << "the handouts did not download";
    const WindowRef panel = OpenDownloadPanel();
    ASSERT_TRUE(panel) << "no handout download panel";
    Step("handout-failed");
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!DownloadedCopy(bytes[i]).empty()) continue;
      const Point status = dp::ItemStatus(static_cast<int>(i));
      Click(panel, status.x, status.y);
    }
    EXPECT_TRUE(WaitUntil(allThere, 60s)) << "a handout started again did not finish";
    LeaveDownloadPanel();
  }

 private:
  std::string chosen_;
};

TEST_P(JourneyB, AutoLoginDownloadsKillRestoreOffline) {
  StartQalm();
  const WindowRef form = WaitForLoginForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(LoginToMainWindow(form));
  ExpectCleanEnd();

  // Restart: no input at all, the remembered account logs in by itself.
  StartQalm();
  ASSERT_TRUE(WaitForLine("*************after gSpLoginBackDlg Create*************"));
  Step("restart");
  ASSERT_TRUE(WaitForMainWindow()) << "no automatic login after the restart";
  ExpectLoginWindowsHidden();
  Step("auto-login");
  ASSERT_TRUE(WaitForUntitled("leftTreeDlgClass", 30s)) << "no course tree beside the main window";
  Step("course-page");

  // Two handouts into a folder chosen in the picker behind the folder dialog.
  Maximise();
  Click(Main(), mw::kHandoutTab.x, mw::kHandoutTab.y);
  WindowRef dialog = ClickForFolderDialog(mw::HandoutDownload(MainWidth(), 0));
  ASSERT_TRUE(dialog) << "no folder dialog for the first handout";
  Step("folder-dialog");
  Click(dialog, fd::kChangeFolder.x, fd::kChangeFolder.y);
  WindowQuery pickerQuery;
  pickerQuery.pid = Qalm().Pid();
  pickerQuery.title = folder_picker::kTitle;
  ASSERT_TRUE(TypeFolderIntoPicker(pickerQuery, Chosen())) << "no folder picker, or it stayed open";
  Step("folder-chosen");
  ConfirmFolderDialog(dialog);
  dialog = ClickForFolderDialog(mw::HandoutDownload(MainWidth(), 1));
  ASSERT_TRUE(dialog) << "no folder dialog for the second handout";
  ConfirmFolderDialog(dialog);
  FinishHandouts();
  if (HasFatalFailure()) return;
  Step("handouts-downloaded");

  // The lesson, slowed down at the school, into the same folder.
  ArmSlowLesson();
  Click(Main(), mw::kLessonTab.x, mw::kLessonTab.y);
  dialog = ClickForFolderDialog(mw::LessonDownload(MainWidth(), kLessonRow));
  ASSERT_TRUE(dialog) << "no folder dialog for the lesson";
  ConfirmFolderDialog(dialog);
  // A third of the lesson (30 of 90 segments) shows as progress in the panel.
  ASSERT_TRUE(WaitUntil([&] { return LessonSegmentsDone() >= 30; }, 90s)) << "the lesson did not start downloading";
  const WindowRef panel = OpenDownloadPanel();
  ASSERT_TRUE(panel) << "no lesson download panel";
  Step("download-window");

  // Killed mid-download: part of the lesson is on disk, its playlist (written last) is not.
  Qalm().Kill();
  ASSERT_FALSE(LessonComplete()) << "the lesson finished before the client was killed";
  const fs::path lessonFolder = LessonFolder();
  const auto before = CompleteFiles(lessonFolder);
  ASSERT_GE(LessonSegmentsDone(), 2u);
  RearmAfterKill();

  // Restart: the download is back, waiting, in the same folder; started, it continues.
  StartQalm();
  ASSERT_TRUE(WaitForMainWindow(90s)) << "no automatic login after the kill";
  ASSERT_TRUE(WaitForUntitled("leftTreeDlgClass", 30s));
  Maximise();
  WindowRef restored = OpenDownloadPanel();
  ASSERT_TRUE(restored) << "no lesson download panel after the restart";
  Step("downloads-restored");
  Click(restored, dp::ItemStatus(0).x, dp::ItemStatus(0).y);
  ASSERT_TRUE(WaitUntil([&] { return LessonComplete(); }, 120s)) << "the restored lesson did not finish";
  EXPECT_EQ(LessonFolder(), lessonFolder);
  const auto after = CompleteFiles(lessonFolder);
  for (const auto& [name, info] : before) {
    if (name.size() < 3 || name.compare(name.size() - 3, 3, ".ts") != 0) continue;
    const auto it = after.find(name);
    ASSERT_NE(it, after.end()) << name << " was lost";
    EXPECT_EQ(it->second, info) << name << " was downloaded again";
  }
  Step("downloads-finished");

  // Byte for byte what the school serves: the segments in playlist order, the handouts.
  const fs::path schoolLesson = fs::path(School().AssetsDir()) / "media" / kLessonVideo;
  const std::vector<std::string> theirs = PlaylistEntries(schoolLesson / "index.m3u8");
  const std::vector<std::string> ours = PlaylistEntries(lessonFolder / (std::string(kLessonVideo) + "_0.m3u8"));
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_FALSE(ours.empty());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_TRUE(ReadWhole(lessonFolder / ours[i]) == ReadWhole(schoolLesson / theirs[i]))
        << ours[i] << " differs from " << theirs[i];
  for (const char* id : kHandoutIds) EXPECT_FALSE(DownloadedCopy(SchoolHandout(id)).empty()) << "handout " << id;

  // Offline: the lesson plays from the panel and the handout opens in the viewer.
  School().Stop();
  WindowRef again = FindWindows(ClientWindow(dp::kClass)).empty() ? OpenDownloadPanel()
                                                                    : WaitForWindow(dp::kClass, 1s);
  ASSERT_TRUE(again);
  Click(again, dp::ItemStatus(0).x, dp::ItemStatus(0).y);
  const WindowRef player = WaitForWindow("localMediaPlayerWndClass", 30s);
  ASSERT_TRUE(player) << "no local player";
  const std::string first = WindowPixels(player);
  EXPECT_TRUE(WaitUntil([&] { return WindowPixels(player) != first; }, 20s)) << "the offline lesson does not play";
  EXPECT_TRUE(WaitForLine("设置时间轴当前值", 20s)) << "no playing position reached the control bar";
  Step("offline-player");

  LeaveDownloadPanel();
  Click(Main(), mw::kHandoutTab.x, mw::kHandoutTab.y);
  const Point view = mw::HandoutView(MainWidth(), 0);
  Click(Main(), view.x, view.y);
  EXPECT_TRUE(WaitForUntitled("lookDocDlgClass", 30s)) << "no handout viewer";
  Step("handout-viewer");
  ExpectCleanEnd();
}

QALM_JOURNEY_PASSES(JourneyB);

}  // namespace
}  // namespace e2e
