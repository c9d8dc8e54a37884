// The media downloader against the demo VOD service: the whole path checked by
// ffprobe, stop and start, a killed process, delete, and the failures it must
// report instead of completing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "vod/segment_fetcher.h"
#include "support/vod_test_env.h"

// Declared for posix_spawn, so the tool runs with the test program's own environment.
extern char** environ;

namespace {

using namespace vodtest;
namespace fs = std::filesystem;

class DownloaderTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite and fails its setup when the demo server did not start or the
  // service was not configured.
  static void SetUpTestSuite() { ASSERT_TRUE(ConnectService()); }
  // Clears faults armed on the demo server so the next test sees normal replies; this also runs
  // after a failed assertion.
  void TearDown() override { Server().Admin("/admin/clear"); }

  // A downloader prepared for vid, listening on recorder.
  std::unique_ptr<vod::MediaDownloader> Prepared(const std::string& vid, DownloadRecorder& recorder,
                                                 const std::string& dir) {
    auto d = vod::MediaDownloader::CreateMediaDownloader();
    d->SetListener(&recorder);
    // The fault cases below depend on this policy: two armed failures of one segment still
    // complete, but a hundred do not.
    d->SetRetryPolicy(3, 50);
    d->Prepare(Source(vid, PlayAuth(vid)));
    // EXPECT rather than ASSERT because this helper returns a value. The message is the listener's
    // error text, or time-out when none arrived.
    EXPECT_TRUE(recorder.WaitPrepared()) << (recorder.error ? recorder.error->message : "time-out");
    d->SelectTrack(0);
    d->SetSaveDir(dir);
    return d;
  }

  void ArmFault(const std::string& prefix, const std::string& kind, int count, long value = 0) {
    std::string reply = Server().Admin("/admin/fault?prefix=" + prefix + "&kind=" + kind +
                                       "&count=" + std::to_string(count) + "&value=" + std::to_string(value));
    // The admin reply must contain status 200. An ASSERT here returns only from this helper, not
    // from the calling test.
    ASSERT_NE(reply.find("200"), std::string::npos) << reply;
  }
};

// Segment files present (final names only) with their inode, to tell re-fetched ones.
std::map<std::string, ino_t> CompletedSegments(const std::string& dir) {
  std::map<std::string, ino_t> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    // Only names ending in .ts are counted, so .ts.part temporaries and the playlist are left out.
    // A segment written again as a new file gets a new inode, which is how a re-fetch is noticed.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ts") == 0) {
      struct stat st {};
      // The result of stat is not checked; a failed stat leaves the zero-filled inode.
      stat(e.path().c_str(), &st);
      out[name] = st.st_ino;
    }
  }
  return out;
}

std::vector<std::string> LeftoverTemporaries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    // extension() gives only the last suffix, so seg_00000.ts.part counts as .part.
    std::string ext = e.path().extension().string();
    if (ext == ".part" || ext == ".tmp") out.push_back(e.path().filename().string());
  }
  return out;
}

void ExpectUnchanged(const std::map<std::string, ino_t>& before, const std::string& dir) {
  auto after = CompletedSegments(dir);
  // Only segments present before are compared; those that arrived later are ignored.
  for (const auto& [name, inode] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after[name], inode) << name << " was fetched again";
  }
}

TEST_F(DownloaderTest, DownloadsALessonThatFfprobeReadsWithItsDuration) {
  TempDir dir;
  DownloadRecorder rec;
  // The save folder is a subfolder the test never creates, and its name contains a space.
  std::string folder = dir.path() + "/lesson one";
  auto d = Prepared(kLesson1Min, rec, folder);
  EXPECT_EQ(rec.info.videoId, kLesson1Min);
  EXPECT_NEAR(rec.info.durationMs, 60000, 100);
  ASSERT_EQ(rec.info.tracks.size(), 1u);
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_FALSE(rec.error) << rec.error->message;
  EXPECT_EQ(rec.completions, 1);
  ASSERT_FALSE(rec.progress.empty());
  // Progress reports may repeat but never go down, and the last one must be 100.
  EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
  EXPECT_EQ(rec.progress.back(), 100);
  std::string playlist = folder + "/" + kLesson1Min + "_0.m3u8";
  EXPECT_NEAR(ProbeDuration(playlist), 60.0, 0.5);
  // The test expects 30 segment files for the 60-second lesson.
  EXPECT_EQ(CompletedSegments(folder).size(), 30u);
  EXPECT_TRUE(LeftoverTemporaries(folder).empty());
}

TEST_F(DownloaderTest, StopKeepsWhatArrivedAndStartContinuesWithoutRefetching) {
  TempDir dir;
  DownloadRecorder rec;
  auto d = Prepared(kLesson3Min, rec, dir.path());
  // Delays each of up to 1000 segment requests by 40 so the download is slow enough to be stopped
  // part-way.
  ArmFault("/vod/media/" + kLesson3Min + "/seg_", "delay", 1000, 40);
  d->Start();
  ASSERT_TRUE(rec.WaitProgress(15));
  d->Stop();
  auto before = CompletedSegments(dir.path());
  // The three-minute lesson has fewer than 90 segments on disk, so the stop came after at least
  // five segments and before the end.
  ASSERT_GE(before.size(), 5u);
  ASSERT_LT(before.size(), 90u);
  // No playlist means the item is not complete, since it appears only in finished downloads.
  EXPECT_FALSE(fs::exists(dir.path() + "/" + kLesson3Min + "_0.m3u8"));
  EXPECT_EQ(rec.completions, 0);

  // Clearing the fault lets the continued run go at full speed. Reset forgets the first run's
  // error, completions and progress, but keeps prepared.
  Server().Admin("/admin/clear");
  rec.Reset();
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_FALSE(rec.error) << rec.error->message;
  ASSERT_FALSE(rec.progress.empty());
  // The first report of the second run must already be at least 10 percent, counting the segments
  // kept on disk.
  EXPECT_GE(rec.progress.front(), 10) << "progress restarts from what is on disk";
  // Unchanged inodes show the first run's segments were kept, not fetched and written again.
  ExpectUnchanged(before, dir.path());
  EXPECT_NEAR(ProbeDuration(dir.path() + "/" + kLesson3Min + "_0.m3u8"), 180.0, 0.5);
}

TEST_F(DownloaderTest, AKilledDownloadContinuesInTheNextProcess) {
  TempDir dir;
  TempDir appDir;
  std::string appFile = appDir.path() + "/app.dat";
  // The child process configures the service from its own arguments, so it gets an application
  // file naming the demo server in a separate temporary folder.
  std::ofstream(appFile) << "endpoint=" << Server().BaseUrl() << "\nappKey=test-app\n";
  ArmFault("/vod/media/" + kLesson3Min + "/seg_", "delay", 1000, 40);
  // The tool's path is built from the QALM_BINARY_DIR macro set when the test is compiled.
  std::string tool = std::string(QALM_BINARY_DIR) + "/tests/vod/vod_download_tool";
  std::string ca = Server().CaFile(), vid = kLesson3Min, auth = PlayAuth(kLesson3Min), folder = dir.path();
  // posix_spawn takes writable char pointers, hence data() on non-const strings, and the list ends
  // with nullptr.
  char* argv[] = {tool.data(), appFile.data(), ca.data(), vid.data(), auth.data(), folder.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms until ten segments are complete or 30 seconds pass; with the delay fault the
  // child is still downloading then.
  while (CompletedSegments(dir.path()).size() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL gives the child no chance to tidy up, so any half-written temporary stays for the next
  // process.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that exited by itself would not show as signalled, and the test stops there.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before it was killed";
  auto before = CompletedSegments(dir.path());
  ASSERT_GE(before.size(), 10u);
  EXPECT_FALSE(fs::exists(dir.path() + "/" + kLesson3Min + "_0.m3u8"));

  Server().Admin("/admin/clear");
  DownloadRecorder rec;
  auto d = Prepared(kLesson3Min, rec, dir.path());
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_FALSE(rec.error) << rec.error->message;
  ExpectUnchanged(before, dir.path());
  // Temporaries left by the killed process must be gone once the second process finishes.
  EXPECT_TRUE(LeftoverTemporaries(dir.path()).empty());
  EXPECT_NEAR(ProbeDuration(dir.path() + "/" + kLesson3Min + "_0.m3u8"), 180.0, 0.5);
}

TEST_F(DownloaderTest, DeleteRemovesTheItemsFilesButNothingElse) {
  TempDir dir;
  // A file that does not belong to the download and must survive both deletions.
  std::ofstream(dir.path() + "/notes.txt") << "mine";
  // One pass deletes a finished download and one a running download, both in the same folder; each
  // pass prepares a new downloader.
  for (bool finish : {true, false}) {
    DownloadRecorder rec;
    auto d = Prepared(kLesson1Min, rec, dir.path());
    if (!finish) ArmFault("/vod/media/" + kLesson1Min + "/seg_", "delay", 1000, 40);
    d->Start();
    if (finish) {
      ASSERT_TRUE(rec.WaitDone());
    } else {
      ASSERT_TRUE(rec.WaitProgress(10));
    }
    // In the partial pass, DeleteFile runs while segments are still being fetched.
    d->DeleteFile();
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // Only notes.txt may remain: no segments, temporaries, keys or playlist.
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"}) << (finish ? "finished" : "partial");
    Server().Admin("/admin/clear");
  }
}

TEST_F(DownloaderTest, APartialFileIsContinuedWithARangeRequest) {
  TempDir dir;
  // Reads the segment from the demo server's asset folder to get its exact bytes.
  std::string original = Server().AssetsDir() + "/media/" + kLesson1Min + "/seg_00003.ts";
  std::ifstream in(original, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 5000u);
  std::string path = dir.path() + "/seg_00003.ts";
  // Simulates an interrupted fetch: the first 3000 bytes under the temporary name, next to the
  // final path.
  std::ofstream(path + ".part", std::ios::binary) << bytes.substr(0, 3000);
  std::vector<int64_t> deltas;
  vod::SegmentFetcher fetcher(
      Server().CaFile(), [] { return false; }, [&](int64_t d) { deltas.push_back(d); });
  auto outcome = fetcher.Fetch(Server().SignedUrl("/vod/media/" + kLesson1Min + "/seg_00003.ts"), path);
  ASSERT_EQ(outcome.kind, vod::FetchOutcome::Ok) << outcome.message;
  int64_t arrived = 0;
  for (int64_t d : deltas) {
    EXPECT_GT(d, 0) << "nothing is thrown away";
    arrived += d;
  }
  // For example, a 6000-byte segment must report exactly 3000 bytes in total, so only the missing
  // part was requested and no negative correction was reported.
  EXPECT_EQ(arrived, static_cast<int64_t>(bytes.size()) - 3000) << "only the missing part is fetched";
  std::ifstream out(path, std::ios::binary);
  // The finished file must equal the original byte for byte, with no temporary file left.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>()), bytes);
  EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(DownloaderTest, RefusedSourcesReachTheErrorListener) {
  struct Case {
    const char* what;
    std::string vid;
    std::string playAuth;
    int code;
  } cases[] = {
      {"auth of another video", kLesson1Min, PlayAuth(kLesson3Min), vod::kErrorPlayAuthRejected},
      {"expired auth", kLesson1Min, PlayAuth(kLesson1Min, -10), vod::kErrorPlayAuthRejected},
      {"garbage auth", kLesson1Min, "not-a-token", vod::kErrorPlayAuthRejected},
      {"empty auth", kLesson1Min, "", vod::kErrorPlayAuthRejected},
      {"unknown video", "00000000000000000000000000000000", PlayAuth("00000000000000000000000000000000"),
       vod::kErrorPlayAuthRejected},
      {"video id with a path", "../etc", "x", vod::kErrorInvalidArgument},
  };
  // The play auths are fetched while the case array is built, before the loop. A negative ttl
  // gives an auth that expired ten seconds earlier.
  for (const auto& c : cases) {
    DownloadRecorder rec;
    auto d = vod::MediaDownloader::CreateMediaDownloader();
    d->SetListener(&rec);
    d->Prepare(Source(c.vid, c.playAuth));
    // WaitPrepared returns as soon as the error arrives, and it returns false because prepared
    // stays unset.
    EXPECT_FALSE(rec.WaitPrepared()) << c.what;
    ASSERT_TRUE(rec.error) << c.what;
    EXPECT_EQ(rec.error->code, c.code) << c.what << ": " << rec.error->message;
    EXPECT_FALSE(rec.error->message.empty());
  }
}

TEST_F(DownloaderTest, APlaylistThatIsNotHlsFailsThePrepare) {
  // Arms one fault of kind nonjson on the lesson's playlist, and the test expects the not-HLS
  // error code from the prepare.
  ArmFault("/vod/media/" + kLesson1Min + "/index.m3u8", "nonjson", 1);
  DownloadRecorder rec;
  auto d = vod::MediaDownloader::CreateMediaDownloader();
  d->SetListener(&rec);
  d->Prepare(Source(kLesson1Min, PlayAuth(kLesson1Min)));
  EXPECT_FALSE(rec.WaitPrepared());
  ASSERT_TRUE(rec.error);
  EXPECT_EQ(rec.error->code, vod::kErrorNotHls);
}

TEST_F(DownloaderTest, SegmentFaultsAreRetriedOrReportedButNeverCompleted) {
  struct Case {
    const char* kind;
    int count;
    long value;
    bool completes;
  } cases[] = {
      {"drop", 2, 1000, true},    // truncated twice, then resumed with a Range request
      {"500", 2, 0, true},        // passing server errors are retried
      {"drop", 100, 1000, false}, // truncated every time
      {"404", 100, 0, false},     // gone
  };
  for (const auto& c : cases) {
    TempDir dir;
    DownloadRecorder rec;
    auto d = Prepared(kLesson1Min, rec, dir.path());
    ArmFault("/vod/media/" + kLesson1Min + "/seg_00007.ts", c.kind, c.count, c.value);
    d->Start();
    // WaitDone returns on completion or on error, so it passes in both kinds of case.
    ASSERT_TRUE(rec.WaitDone()) << c.kind;
    std::string playlist = dir.path() + "/" + kLesson1Min + "_0.m3u8";
    if (c.completes) {
      EXPECT_FALSE(rec.error) << c.kind << ": " << rec.error->message;
      EXPECT_NEAR(ProbeDuration(playlist), 60.0, 0.5) << c.kind;
    } else {
      ASSERT_TRUE(rec.error) << c.kind;
      EXPECT_EQ(rec.error->code, vod::kErrorSegment) << c.kind;
      EXPECT_NE(rec.error->message.find("seg_00007.ts"), std::string::npos) << rec.error->message;
      // Waits 100 ms after the error so a completion reported late would still be counted.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(rec.completions, 0) << c.kind;
      EXPECT_FALSE(fs::exists(playlist)) << c.kind;
      // A segment that failed never gets its final name.
      EXPECT_FALSE(fs::exists(dir.path() + "/seg_00007.ts")) << c.kind;
    }
    Server().Admin("/admin/clear");
  }
}

TEST_F(DownloaderTest, ASaveFolderThatCannotBeMadeIsAnError) {
  TempDir dir;
  // A regular file stands where a folder is needed, so the save folder below it cannot be made.
  // The prepare still succeeds because the folder is used only after Start.
  std::ofstream(dir.path() + "/file") << "x";
  DownloadRecorder rec;
  auto d = Prepared(kLesson1Min, rec, dir.path() + "/file/sub");
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_TRUE(rec.error);
  EXPECT_EQ(rec.error->code, vod::kErrorFolder);
  EXPECT_EQ(rec.completions, 0);
}

TEST_F(DownloaderTest, AFullDiskIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  DownloadRecorder rec;
  auto d = Prepared(kLesson1Min, rec, dir.path());
  // The first segment's temporary file is the full device: every write fails with ENOSPC.
  ASSERT_EQ(symlink("/dev/full", (dir.path() + "/seg_00000.ts.part").c_str()), 0);
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_TRUE(rec.error);
  EXPECT_EQ(rec.error->code, vod::kErrorWrite);
  // The message must carry the system's text for ENOSPC.
  EXPECT_NE(rec.error->message.find("No space left"), std::string::npos) << rec.error->message;
  EXPECT_FALSE(fs::exists(dir.path() + "/" + kLesson1Min + "_0.m3u8"));
}

}  // namespace
