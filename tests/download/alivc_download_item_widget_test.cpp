// The video download item against the demo school: play auth from the API, the
// messages it posts with copies of its record, its flags, and delete.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "download/alivc_download_item_widget.h"
#include "support/vod_test_env.h"
#include "win/message.h"

namespace {

using namespace vodtest;
namespace fs = std::filesystem;

// A copy of the record taken at delivery, so checks do not depend on the sender keeping its own.
struct Posted {
  win::UINT message;
  win::WPARAM wParam;
  DownloadRecord record;
};

class Window : public win::MessageHandler {
 public:
  // Only messages whose payload is a DownloadRecord are kept; any other message is ignored.
  win::LRESULT HandleMessage(win::Message& msg) override {
    auto* record = win::PayloadAs<DownloadRecord>(msg.payload);
    if (record) posted.push_back({msg.message, msg.wParam, *record});
    return 0;
  }
  std::vector<Posted> posted;
};

class WidgetTest : public ::testing::Test {
 protected:
  // Runs once before the suite. The variables are set before any request, and a file beside the
  // executable names the demo server as endpoint with a test app key.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Server().Start());
    // The API and its CA are read once, before the first request.
    setenv("QALM_API_HOST", Server().BaseUrl().c_str(), 1);
    setenv("QALM_CA_FILE", Server().CaFile().c_str(), 1);
    std::ofstream(ExecutableFolder() + "/encryptedApp.dat")
        << "endpoint=" << Server().BaseUrl() << "\nappKey=test-app\n";
  }
  // Each test registers the window under a fresh handle and unregisters it afterwards.
  void SetUp() override { hwnd_ = win::RegisterWindow(&window_); }
  void TearDown() override { win::UnregisterWindow(hwnd_); }

  DownloadRecord Record(const std::string& vid, const std::string& folder) {
    DownloadRecord r;
    r.window = hwnd_;
    r.itemId = vid;
    r.classId = "c1";
    r.displayName = "lesson.mp4";
    r.folder = folder;
    r.kind = DT_VIDEO;
    return r;
  }
  // Delivers pending posted messages on this thread every 5 ms until done() holds; returns false
  // after ms (60 s by default).
  bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      win::PumpPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // The first result message that is not wParam 4. The tests treat 4 as the item being prepared, 0
  // as success and 1 as failure.
  const Posted* Result() const {
    for (const auto& p : window_.posted) {
      if (p.message == WM_DOWNLOAD_RESULT && p.wParam != 4) return &p;
    }
    return nullptr;
  }

  Window window_;
  win::HWND hwnd_ = nullptr;
};

// The whole life of an item: Setup, the prepared message, Start, progress to 100, the result, then
// StopAndDelete removing the downloader and the emptied folder.
TEST_F(WidgetTest, PreparesDownloadsCompletesAndDeletes) {
  TempDir dir;
  std::string folder = dir.path() + "/第一课.mp4";
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  widget->Setup(Record(kLesson1Min, folder), folder, hwnd_);
  EXPECT_EQ(widget->Source().kind, 1);
  ASSERT_TRUE(PumpUntil([&] { return !window_.posted.empty(); }));
  EXPECT_FALSE(widget->Source().playAuth.empty());
  EXPECT_EQ(window_.posted[0].message, WM_DOWNLOAD_RESULT);
  EXPECT_EQ(window_.posted[0].wParam, 4u);
  EXPECT_EQ(window_.posted[0].record.itemId, kLesson1Min);
  EXPECT_FALSE(widget->IsStarted());

  widget->Start();
  EXPECT_TRUE(widget->IsStarted());
  ASSERT_TRUE(PumpUntil([&] { return Result() != nullptr; }));
  ASSERT_EQ(Result()->wParam, 0u) << "the download failed";
  EXPECT_TRUE(widget->IsCompleted());
  EXPECT_FALSE(widget->IsFailed());
  // Starting at -1 lets a first progress value of 0 pass the non-decreasing check.
  int last = -1;
  size_t progress = 0;
  for (const auto& p : window_.posted) {
    if (p.message != WM_DOWNLOAD_PROGRESS) continue;
    ++progress;
    EXPECT_EQ(p.record.state, DS_DOWNLOADING);
    EXPECT_EQ(p.record.kind, DT_VIDEO);
    EXPECT_GE(static_cast<int>(p.wParam), last);
    last = static_cast<int>(p.wParam);
  }
  EXPECT_GT(progress, 1u);
  EXPECT_EQ(last, 100);
  // Track 0's playlist is named after the video id with a _0 suffix.
  EXPECT_TRUE(fs::exists(folder + "/" + kLesson1Min + "_0.m3u8"));

  widget->StopAndDelete();
  EXPECT_EQ(widget->GetDownloader(), nullptr);
  EXPECT_FALSE(fs::exists(folder)) << "the emptied folder is removed";
}

// An unknown video id produces one failure message and nothing else. A later Start marks the item
// started but posts no progress.
TEST_F(WidgetTest, AFailedItemReportsOnceAndNeverStartsOrDeletes) {
  TempDir dir;
  std::string folder = dir.path() + "/x";
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  // An unknown video: the API gives no play auth, the service refuses the empty one.
  widget->Setup(Record("ffffffffffffffffffffffffffffffff", folder), folder, hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return Result() != nullptr; }));
  EXPECT_TRUE(widget->Source().playAuth.empty());
  EXPECT_EQ(Result()->wParam, 1u);
  EXPECT_TRUE(widget->IsFailed());

  widget->Start();
  EXPECT_TRUE(widget->IsStarted());
  // The predicate never holds, so this just pumps for 300 ms to give any stray progress message
  // time to arrive.
  PumpUntil([] { return false; }, 300);
  for (const auto& p : window_.posted) EXPECT_NE(p.message, WM_DOWNLOAD_PROGRESS);
  EXPECT_EQ(window_.posted.size(), 1u);
  EXPECT_EQ(widget->Record().state, DS_DOWNLOADING);

  widget->StopAndDelete();
  EXPECT_NE(widget->GetDownloader(), nullptr) << "a failed item keeps its downloader";
}

TEST_F(WidgetTest, SetupReturnsWhileThePlayAuthIsFetchedAndAnEarlyStartWaitsForIt) {
  // The API holds the play auth request back: Setup must not wait for it.
  Server().Admin("/admin/fault?prefix=/api/Apibook/playAuth&kind=delay&count=1&value=1500");
  TempDir dir;
  std::string folder = dir.path() + "/early";
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  widget->Setup(Record(kLesson1Min, folder), folder, hwnd_);
  EXPECT_TRUE(widget->Source().playAuth.empty()) << "Setup waited for the network";
  widget->Start();  // before the item is prepared
  EXPECT_TRUE(widget->IsStarted());
  EXPECT_EQ(widget->GetDownloader(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Result() != nullptr; }));
  EXPECT_FALSE(widget->Source().playAuth.empty());
  ASSERT_EQ(Result()->wParam, 0u) << "the download failed";
  // Prepared first, then progress, then the result: the order of a blocking setup.
  ASSERT_FALSE(window_.posted.empty());
  EXPECT_EQ(window_.posted.front().message, WM_DOWNLOAD_RESULT);
  EXPECT_EQ(window_.posted.front().wParam, 4u);
}

TEST_F(WidgetTest, DeletedWhileFetchingItNeverPreparesOrStarts) {
  // A delay of 500 ms keeps the play auth pending while the item is deleted. The 1500 ms pump
  // below outlasts it, so a late reply would have shown up as a message or a downloader.
  Server().Admin("/admin/fault?prefix=/api/Apibook/playAuth&kind=delay&count=1&value=500");
  TempDir dir;
  std::string folder = dir.path() + "/gone";
  // Made beforehand so the removal check has a folder to remove.
  fs::create_directories(folder);
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  widget->Setup(Record(kLesson1Min, folder), folder, hwnd_);
  widget->Start();
  widget->StopAndDelete();
  EXPECT_FALSE(fs::exists(folder)) << "the empty folder is removed";
  PumpUntil([] { return false; }, 1500);
  EXPECT_EQ(widget->GetDownloader(), nullptr);
  EXPECT_TRUE(window_.posted.empty());
}

TEST_F(WidgetTest, MessagesToAClosedWindowAreDroppedWithTheirRecords) {
  TempDir dir;
  auto widget = std::make_unique<AlivcDownloadItemWidget>();
  // The handle is unregistered right away, so it addresses no window. window_ is still registered
  // under hwnd_, so an empty list shows nothing reached it.
  win::HWND gone = win::RegisterWindow(&window_);
  win::UnregisterWindow(gone);
  DownloadRecord record = Record(kLesson1Min, dir.path());
  record.window = gone;
  widget->Setup(record, dir.path(), gone);
  widget->Start();
  PumpUntil([&] { return widget->IsCompleted() || widget->IsFailed(); });
  // Destroying the widget and then pumping delivers anything still queued before the check.
  widget.reset();
  win::PumpPending();
  EXPECT_TRUE(window_.posted.empty());
}

}  // namespace
