// File downloads against the demo school server: resume, progress over the whole
// file, pause and removal during a transfer, avatar pictures, broken transfers and
// names from the server that try to leave their folder.
#include "download/file_download.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "download/avatar_cache.h"
#include "download/download_registry.h"
#include "download/safe_file_name.h"
#include "shell/folders.h"
#include "shell/sysinfo.h"
#include "storage/thread_pool.h"
#include "support/demo_server.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"
#include "win/message.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CapturedLog;
using testsupport::ReadFileBytes;

// Holds one captured message together with a copy of its record. The copy outlives the message's
// payload.
struct Received {
  win::UINT message;
  win::WPARAM wParam;
  DownloadRecord record;
};

// A window that keeps every download message; onProgress may act on a progress.
class Receiver : public win::MessageHandler {
 public:
  // Records built by Handout carry this handle, so DownloadFile's messages reach this handler.
  Receiver() : hwnd(win::RegisterWindow(this)) {}
  ~Receiver() override { win::UnregisterWindow(hwnd); }

  win::LRESULT HandleMessage(win::Message& msg) override {
    const DownloadRecord* record = win::PayloadAs<DownloadRecord>(msg.payload);
    // Messages without a DownloadRecord payload are not kept.
    if (!record) return 0;
    got.push_back({msg.message, msg.wParam, *record});
    // The callback runs on the pumping thread inside message handling. This lets a test act on the
    // first progress while the transfer is still going.
    if (msg.message == WM_DOWNLOAD_PROGRESS && onProgress) onProgress(*record);
    return 0;
  }

  // Pumps the UI thread until a result arrived or the time is up.
  const Received* WaitResult(std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      win::PumpPending();
      // Returns a pointer into got for the first result. The pointer becomes invalid if got grows,
      // which is why the avatar test copies it.
      for (const auto& r : got)
        if (r.message == WM_DOWNLOAD_RESULT) return &r;
      std::this_thread::sleep_for(2ms);
    }
    return nullptr;
  }
  std::vector<int> Percents() const {
    std::vector<int> out;
    for (const auto& r : got)
      if (r.message == WM_DOWNLOAD_PROGRESS) out.push_back(static_cast<int>(r.wParam));
    return out;
  }

  win::HWND hwnd;
  std::vector<Received> got;
  std::function<void(const DownloadRecord&)> onProgress;
};

// Fills the given size with a deterministic xorshift sequence from a fixed seed. The same size
// therefore always yields the same bytes, so a resumed file can be compared byte for byte with the
// source.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

class FileDownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One server serves every test of the suite. It is started once and deleted in
    // TearDownTestSuite.
    server_ = new DemoServer();
    ASSERT_TRUE(server_->Start());
    // Read once per process: set before the first transfer.
    setenv("QALM_CA_FILE", server_->CaFile().c_str(), 1);
    // The process id in the media folder name keeps concurrent runs of this program from sharing
    // served files.
    mediaId_ = "filedl" + std::to_string(getpid());
    mediaDir_ = server_->AssetsDir() + "/media/" + mediaId_;
    fs::create_directories(mediaDir_);
  }
  static void TearDownTestSuite() {
    fs::remove_all(mediaDir_);
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    DownloadRegistry::Get().Clear();
    // Clears the server's configured faults, so a drop or delay set by one test cannot affect the
    // next.
    server_->Admin("/admin/clear");
  }
  void TearDown() override { DownloadRegistry::Get().Clear(); }

  // Publishes bytes as a served file and returns its URL.
  static std::string Serve(const std::string& name, const std::string& bytes) {
    // The file written into the server's assets folder is served at /vod/media/<mediaId_>/<name>.
    std::ofstream(mediaDir_ + "/" + name, std::ios::binary) << bytes;
    return Url(name);
  }
  static std::string Url(const std::string& name) { return server_->SignedUrl("/vod/media/" + mediaId_ + "/" + name); }

  // Builds a document record in class c1. The folder field holds the full local file path, and the
  // window is the receiver's, so results are captured.
  DownloadRecord Handout(const std::string& id, const std::string& url, const std::string& path) {
    DownloadRecord r;
    r.kind = DT_DOCUMENT;
    r.classId = "c1";
    r.itemId = id;
    r.className = "Class";
    r.url = url;
    r.folder = path;
    r.window = receiver_.hwnd;
    // Bytes already on disk are expressed in whole KiB and rounded down. A 40 KiB partial file
    // gives 40; the 100000-byte file left after a dropped connection gives 97.
    r.downloaded = static_cast<int64_t>(GetFileSizeOf(path) / 1024);
    return r;
  }

  static DemoServer* server_;
  static std::string mediaId_;
  static std::string mediaDir_;
  TempDir local_;
  Receiver receiver_;
};

DemoServer* FileDownloadTest::server_ = nullptr;
std::string FileDownloadTest::mediaId_;
std::string FileDownloadTest::mediaDir_;

TEST_F(FileDownloadTest, ResumesFromAPartialFileAndCountsItInTheProgress) {
  // With 40 of 200 KiB already on disk, the first reported percentage must be at least 40/200 =
  // 20.
  const std::string bytes = Pattern(200 * 1024);
  const std::string url = Serve("resume.pdf", bytes);
  const std::string path = local_ / "resume.pdf";
  std::ofstream(path, std::ios::binary) << bytes.substr(0, 40 * 1024);
  DownloadRecord rec = Handout("h1", url, path);
  ASSERT_EQ(rec.downloaded, 40);
  ASSERT_TRUE(DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT));

  DownloadFile(rec);
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 0u);
  EXPECT_EQ(ReadFileBytes(path), bytes);  // only the rest was appended
  const auto percents = receiver_.Percents();
  ASSERT_FALSE(percents.empty());
  EXPECT_GE(percents.front(), 20);  // the 40 KiB on disk already count
  EXPECT_EQ(percents.back(), 100);
  // Progress never goes backwards.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  for (const auto& r : receiver_.got)
    if (r.message == WM_DOWNLOAD_PROGRESS) {
      // Progress messages carry a copy in the downloading state, while the registered record keeps
      // its own state.
      EXPECT_EQ(r.record.state, DS_DOWNLOADING);
    }
  // The registered record itself stays waiting while its job runs.
  DownloadRecord entry;
  DownloadRegistry::Get().FindRecord("c1", "h1", entry, DT_DOCUMENT);
  EXPECT_EQ(entry.state, DS_WAITING);

  // Started again once complete: the server has nothing past the end, the file stays whole.
  receiver_.got.clear();
  // A fresh Handout reads the size again, so this record starts with the whole 200 KiB counted.
  DownloadFile(Handout("h1", url, path));
  result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 0u);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Pause or removal while bytes arrive: the transfer stops with result 3.
TEST_F(FileDownloadTest, PauseAndRemovalStopTheTransfer) {
  // 768 MiB, a size large enough that the transfer is still running when the first progress
  // triggers the pause or removal.
  const uintmax_t size = 768ull << 20;
  const std::string url = server_->BaseUrl() + "/files/big/" + std::to_string(size) + ".bin";
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "removed" : "paused");
    receiver_.got.clear();
    const std::string path = local_ / (remove ? "removed.bin" : "paused.bin");
    DownloadRecord rec = Handout(remove ? "h-rm" : "h-pause", url, path);
    ASSERT_TRUE(DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT));
    // Acts on the first progress only, then clears itself so that later progress messages do
    // nothing.
    receiver_.onProgress = [&](const DownloadRecord&) {
      if (remove) {
        DownloadRegistry::Get().RemoveRecord("c1", rec.itemId, DT_DOCUMENT);
      } else {
        // Keeps the class and item of rec, so UpdateRecord finds the registered entry and marks it
        // paused.
        DownloadRecord paused = rec;
        paused.state = DS_PAUSED;
        DownloadRegistry::Get().UpdateRecord(paused, DT_DOCUMENT);
      }
      receiver_.onProgress = nullptr;
    };
    // Here the transfer runs on its own thread. This thread must pump messages during the transfer
    // for onProgress to fire while bytes are still arriving.
    std::thread job([rec] { DownloadFile(rec); });
    const Received* result = receiver_.WaitResult();
    job.join();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->wParam, 3u);
    EXPECT_EQ(result->record.state, remove ? DS_CANCELLED : DS_PAUSED);
    // A file smaller than the full size shows that the transfer stopped early.
    EXPECT_LT(GetFileSizeOf(path), size);
    DownloadRecord entry;
    // The entry is still found only in the paused case; removal deletes it.
    EXPECT_EQ(DownloadRegistry::Get().FindRecord("c1", rec.itemId, entry, DT_DOCUMENT), !remove);
    if (!remove) {
      EXPECT_EQ(entry.state, DS_PAUSED);
    }
  }
}

TEST_F(FileDownloadTest, WithoutContentLengthNoProgressButTheFileCompletes) {
  const std::string url = server_->SignedUrl("/files/stream/1010103.pdf");  // a chunked handout
  const std::string path = local_ / "stream.pdf";
  DownloadRecord rec = Handout("1010103", url, path);
  DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
  DownloadFile(rec);
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 0u);
  // Without a content length, no percentage can be computed, so no progress is sent at all.
  EXPECT_TRUE(receiver_.Percents().empty());
  EXPECT_EQ(GetFileSizeOf(path), 420u * 1024);
  // Checks that the file starts with "%PDF": rfind at position 0 matches only a prefix.
  EXPECT_EQ(ReadFileBytes(path).rfind("%PDF", 0), 0u);
}

// A record paused, removed or no longer waiting before its task runs: no transfer, no message.
TEST_F(FileDownloadTest, TaskOfARecordThatIsNoLongerWaitingDoesNothing) {
  const std::string url = Serve("skip.pdf", "content");
  // A transfer should start only when both the registered record and the record passed in are
  // waiting. Each case breaks one of the two.
  struct Case {
    const char* name;
    int registered;  // -1: not registered
    int item;
  } cases[] = {{"paused", DS_PAUSED, DS_WAITING}, {"removed", -1, DS_WAITING}, {"item state", DS_WAITING, DS_PAUSED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = local_ / (std::string(c.name) + ".pdf");
    DownloadRecord rec = Handout(c.name, url, path);
    if (c.registered >= 0) {
      DownloadRecord reg = rec;
      reg.state = c.registered;
      DownloadRegistry::Get().AddRecord(reg, DT_DOCUMENT);
    }
    rec.state = c.item;
    DownloadFile(rec);
    // One second without a result shows that the task returned without posting anything.
    EXPECT_EQ(receiver_.WaitResult(1s), nullptr);
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(receiver_.got.empty());
}

TEST_F(FileDownloadTest, DroppedConnectionKeepsThePartialFileAndTheNextTryResumes) {
  const std::string bytes = Pattern(300 * 1024);
  const std::string url = Serve("drop.pdf", bytes);
  const std::string path = local_ / "drop.pdf";
  DownloadRecord rec = Handout("h-drop", url, path);
  DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
  server_->Admin("/admin/fault?prefix=/vod/media/" + mediaId_ + "/drop.pdf&kind=drop&count=1&value=100000");

  CapturedLog log(local_ / "log.txt");
  DownloadFile(rec);
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 1u);
  EXPECT_EQ(ReadFileBytes(path), bytes.substr(0, 100000));
  // A failed transfer logs its URL together with the return code.
  EXPECT_NE(log.Text().find("DownloadFile " + url + " return code:"), std::string::npos);

  receiver_.got.clear();
  // The partial file is still on disk, so this second try resumes from it and completes the file.
  DownloadFile(Handout("h-drop", url, path));
  result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 0u);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Failures that end with result 1 and leave what was stored before untouched.
TEST_F(FileDownloadTest, FailuresReportOneAndKeepStoredBytes) {
  // Each failure must leave these bytes exactly as they were.
  const std::string kept = "bytes already downloaded";
  struct Case {
    const char* name;
    std::string url;
  } cases[] = {
      {"refused", "https://127.0.0.1:1/x.pdf"},
      {"unresolvable", "https://no-such-host.invalid/x.pdf"},
      {"error page", Url("missing.pdf")},  // 404 body must not land in the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver_.got.clear();
    const std::string path = local_ / (std::string(c.name) + ".pdf");
    std::ofstream(path, std::ios::binary) << kept;
    DownloadRecord rec = Handout(c.name, c.url, path);
    DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
    DownloadFile(rec);
    const Received* result = receiver_.WaitResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->wParam, 1u);
    EXPECT_EQ(ReadFileBytes(path), kept);
  }
}

TEST_F(FileDownloadTest, FullDiskFailsTheDownload) {
  const std::string url = Serve("full.pdf", Pattern(3 << 20));
  // On Linux, /dev/full opens normally, but every write to it fails for lack of space.
  DownloadRecord rec = Handout("h-full", url, "/dev/full");
  DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
  DownloadFile(rec);
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 1u);
}

TEST_F(FileDownloadTest, UnopenableLocalFileGivesUpAfterTenSeconds) {
  const std::string url = Serve("unopenable.pdf", "x");
  // The parent folders do not exist, so the local file can never be opened.
  DownloadRecord rec = Handout("h-open", url, local_ / "no/such/folder/file.pdf");
  DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
  const auto start = std::chrono::steady_clock::now();
  DownloadFile(rec);
  // The time is measured around the synchronous call, so the waiting happens inside DownloadFile.
  // The checks bound it between 9 and 15 seconds.
  const auto took = std::chrono::steady_clock::now() - start;
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 1u);
  EXPECT_GE(took, 9s);
  EXPECT_LT(took, 15s);
}

TEST_F(FileDownloadTest, HostileHandoutNameStaysInsideTheFolder) {
  const std::string bytes = Pattern(5000);
  const std::string url = Serve("hostile.pdf", bytes);
  const std::string folder = local_ / "downloads/";
  fs::create_directories(folder);
  // The six characters of "../../" become six underscores, and the extension comes from the URL.
  // This gives "______escaped.pdf" inside the folder.
  const std::string path = folder + HandoutFileName("../../escaped", url);
  DownloadRecord rec = Handout("h-hostile", url, path);
  DownloadRegistry::Get().AddRecord(rec, DT_DOCUMENT);
  DownloadFile(rec);
  const Received* result = receiver_.WaitResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->wParam, 0u);
  // The result reports the same full path it was given.
  EXPECT_EQ(result->record.folder, path);
  std::vector<std::string> inside;
  for (const auto& entry : fs::directory_iterator(folder)) inside.push_back(entry.path().filename().string());
  EXPECT_EQ(inside, std::vector<std::string>{"______escaped.pdf"});
  EXPECT_FALSE(fs::exists(local_ / "escaped.pdf"));
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST_F(FileDownloadTest, AvatarIsFetchedByThePoolWithoutProgressAndThenCached) {
  // The avatar folder is derived from the data home and the login account, so it lands inside the
  // temporary folder.
  setenv("XDG_DATA_HOME", local_.path().c_str(), 1);
  gLoginAccount = "student";
  // This stale picture checks that caching a new avatar removes the other files.
  const std::string stale = GetAvatarDir() + "old.png";
  std::ofstream(stale) << "old";
  const std::string bytes = Pattern(3 << 20);
  const std::string url = Serve("avatar.png", bytes);

  // Avatar fetches run on the thread pool, so the pool must exist before the first request.
  ThreadPool::CreateMyThreadPool();
  EXPECT_EQ(GetCachedAvatarPath(receiver_.hwnd, ""), "");
  EXPECT_EQ(GetCachedAvatarPath(receiver_.hwnd, url), "");  // queued
  EXPECT_EQ(GetCachedAvatarPath(receiver_.hwnd, url), "");  // already on its way: not queued twice
  const Received* first = receiver_.WaitResult();
  ASSERT_NE(first, nullptr);
  // The result is copied because pumping below may append to got and invalidate the pointer.
  const Received result = *first;  // the list may grow while pumping below
  // Pumping for a further 700 ms gives any second result time to arrive. A count of one then
  // proves only one fetch ran.
  const auto settle = std::chrono::steady_clock::now() + 700ms;
  while (std::chrono::steady_clock::now() < settle) {
    win::PumpPending();
    std::this_thread::sleep_for(5ms);
  }
  // The pool is stopped before the checks, so no fetch is still writing.
  ThreadPool::StopAll();
  EXPECT_EQ(receiver_.got.size(), 1u);
  EXPECT_EQ(result.wParam, 0u);
  EXPECT_EQ(result.record.kind, DT_AVATAR);
  EXPECT_TRUE(receiver_.Percents().empty());

  // Once the file is cached, the same call returns its path at once. The file name comes from the
  // URL.
  const std::string path = GetCachedAvatarPath(receiver_.hwnd, url);
  EXPECT_EQ(path, GetAvatarDir() + "avatar.png");
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_FALSE(fs::exists(stale));  // only the current picture stays
}

}  // namespace
