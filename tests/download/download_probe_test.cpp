// The probes a hostile tester runs against the demo school's fault injection: every
// download either ends with exactly the school's bytes or reports the failure
// (result 1, "出错了" in the window); a fresh home works; private files stay private.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include "api/account_replies.h"
#include "api/course_replies.h"
#include "api/course_tree.h"
#include "api/http_client.h"
#include "download/download_registry.h"
#include "download/file_download.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "shell/sysinfo.h"
#include "storage/course_db.h"
#include "storage/user_db.h"
#include "support/vod_test_env.h"
#include "win/message.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One-shot digest; each byte is written high nibble first, so byte 0xAB becomes "ab".
std::string Sha256(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

// A path that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  // Only the permission bits are kept, and a path that stat cannot reach reads as 0.
  return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
}

// A window that keeps the result of a download.
class Receiver : public win::MessageHandler {
 public:
  Receiver() : hwnd(win::RegisterWindow(this)) {}
  ~Receiver() override { win::UnregisterWindow(hwnd); }
  win::LRESULT HandleMessage(win::Message& msg) override {
    // Only the result code is kept, the latest one winning; -1 means none has arrived.
    if (msg.message == WM_DOWNLOAD_RESULT) result = static_cast<int>(msg.wParam);
    return 0;
  }
  win::HWND hwnd;
  int result = -1;
};

// A plain HTTP server without Range support, as some hosts are: every request gets
// the whole file with 200 (or, with partialStatus, a 206 that names no range), the
// first one optionally cut after cutAfter bytes. Records the Range headers it saw.
class WholeFileServer {
 public:
  WholeFileServer(std::string body, size_t cutAfter, bool partialStatus)
      : body_(std::move(body)), cutAfter_(cutAfter), partialStatus_(partialStatus) {
    // Binds loopback port 0 so the kernel picks a free port, read back by getsockname. On any
    // failure the constructor returns with port_ 0 and no thread, so the destructor has nothing to
    // join.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~WholeFileServer() {
    // shutdown makes the blocked accept4 fail, which ends Serve so the join can return.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/handout.pdf"; }
  // Returns a copy under the lock because the server thread appends to the list.
  std::vector<std::string> Ranges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }

 private:
  void Serve() {
    // n counts connections, and only the first (n == 0) is cut. Each connection carries one
    // request and is closed after the reply.
    for (int n = 0;; ++n) {
      const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(c, buf, sizeof buf);
        if (got <= 0) break;
        request.append(buf, static_cast<size_t>(got));
      }
      std::string range;
      for (const char* name : {"\r\nRange: ", "\r\nrange: "}) {
        const size_t at = request.find(name);
        // Both header names are 9 characters including the leading CRLF, so the value starts at at
        // + 9 and ends at the next CRLF searched from at + 2. "\r\nRange: bytes=20000-\r\n" yields
        // "bytes=20000-".
        if (at != std::string::npos) range = request.substr(at + 9, request.find("\r\n", at + 2) - at - 9);
      }
      {
        std::lock_guard lock(mutex_);
        ranges_.push_back(range);
      }
      // A 206 is sent only to a request that carried Range, and it still holds the whole file.
      const bool partial = partialStatus_ && !range.empty();
      const std::string head = std::string(partial ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK") +
                               "\r\nContent-Type: application/pdf\r\nContent-Length: " +
                               std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
      const size_t send = n == 0 && cutAfter_ > 0 ? cutAfter_ : body_.size();
      const std::string reply = head + body_.substr(0, send);
      size_t done = 0;
      while (done < reply.size()) {
        const ssize_t w = write(c, reply.data() + done, reply.size() - done);
        if (w <= 0) break;
        done += static_cast<size_t>(w);
      }
      close(c);
    }
  }

  std::string body_;
  size_t cutAfter_;
  bool partialStatus_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> ranges_;
};

class DownloadProbeTest : public ::testing::Test {
 protected:
  // Runs once. It connects the service, points the settings at the demo server and checks they
  // took, logs in and loads the course tree. It then keeps the handouts of the first class with id
  // 10101, expecting three, index 0 on the Range route and 2 on the streamed one.
  static void SetUpTestSuite() {
    ASSERT_TRUE(vodtest::ConnectService());
    DemoServer& server = vodtest::Server();
    // Settings are read once per process: point them at this server first.
    setenv("QALM_API_HOST", server.BaseUrl().c_str(), 1);
    setenv("QALM_CA_FILE", server.CaFile().c_str(), 1);
    ASSERT_EQ(GetSettings().apiHost, server.BaseUrl());
    ASSERT_EQ(ParseLoginUsrName("zhangsan", "Xuexi2026"), "登录成功");
    CourseTree& tree = CourseTree::Get();
    tree.Clear();
    ParseGetMyCourse();
    // The handouts of one class as the API hands them out: one on the route with
    // Range support, one streamed without it.
    for (const auto& pkg : tree.gpPackage[11])
      for (const auto& subject : pkg.subjects)
        for (const auto& cls : subject.classes)
          if (cls.id == "10101" && handouts_.empty()) handouts_ = cls.handouts;
    ASSERT_EQ(handouts_.size(), 3u);
    ASSERT_NE(handouts_[0].file_url.find("/files/handouts/"), std::string::npos);
    ASSERT_NE(handouts_[2].file_url.find("/files/stream/"), std::string::npos);
  }
  void SetUp() override {
    // Clearing the registry and the server's faults before and after each test keeps a fault armed
    // by one test from hitting another.
    DownloadRegistry::Get().Clear();
    vodtest::Server().Admin("/admin/clear");
  }
  void TearDown() override {
    DownloadRegistry::Get().Clear();
    vodtest::Server().Admin("/admin/clear");
  }

  static void ArmFault(const std::string& url, const std::string& kind, int count, long value = 0) {
    const std::string base = vodtest::Server().BaseUrl();
    // The server base and any query are stripped, so the fault prefix is the bare path;
    // "/files/handouts/a.pdf?sig=…" arms "/files/handouts/a.pdf". The admin reply must contain
    // "200".
    std::string path = url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
    path = path.substr(0, path.find('?'));
    const std::string reply = vodtest::Server().Admin("/admin/fault?prefix=" + path + "&kind=" + kind + "&count=" +
                                                      std::to_string(count) + "&value=" + std::to_string(value));
    ASSERT_NE(reply.find("200"), std::string::npos) << reply;
  }

  // The school's own bytes of a URL, fetched whole with no fault armed.
  static std::string SchoolSha(const std::string& url) {
    std::string bytes;
    EXPECT_TRUE(HttpClient::Instance().Get(url, bytes));
    return Sha256(bytes);
  }

  // Runs the download task of a handout into path the way the handout window does
  // and returns the result it posts (0 done, 1 failed, 3 stopped).
  int DownloadHandout(const HandoutInfo& h, const std::string& path) {
    DownloadRecord r;
    r.kind = DT_DOCUMENT;
    r.classId = h.class_id;
    r.itemId = h.id;
    r.url = h.file_url;
    r.folder = path;
    // file_size is parsed with stoll, so text that is not a number throws. downloaded is the
    // existing local size in whole KiB, for example 20000 bytes give 19.
    r.totalSize = std::stoll(h.file_size);
    r.downloaded = static_cast<int64_t>(GetFileSizeOf(path) / 1024);
    r.window = receiver_.hwnd;
    // Removing any earlier record first lets AddRecord succeed on the second attempt for the same
    // handout.
    DownloadRegistry::Get().RemoveRecord(r.classId, r.itemId, DT_DOCUMENT);
    EXPECT_TRUE(DownloadRegistry::Get().AddRecord(r, DT_DOCUMENT));
    receiver_.result = -1;
    DownloadFile(r);
    // One pump delivers the result only if DownloadFile posted it before returning. Otherwise -1
    // is returned.
    win::PumpPending();
    return receiver_.result;
  }

  static std::vector<HandoutInfo> handouts_;
  TempDir local_;
  Receiver receiver_;
};

std::vector<HandoutInfo> DownloadProbeTest::handouts_;

TEST_F(DownloadProbeTest, HandoutProbesEndWithTheSchoolsBytesOrAFailure) {
  struct Probe {
    const char* name;
    // The Range-capable route.
    size_t handout;                            // 0: route with Range, 2: streamed without Range
    std::function<void(const std::string& url)> arm;  // before the first attempt
    int firstResult;
    bool emptyAfterFirst;                      // nothing of a refused answer was kept
  } probes[] = {
      {"nonjson on a handout", 0, [](const std::string& u) { ArmFault(u, "nonjson", 1); }, 1, true},
      {"nonjson on a streamed handout", 2, [](const std::string& u) { ArmFault(u, "nonjson", 1); }, 1, true},
      {"500 page on a handout", 0, [](const std::string& u) { ArmFault(u, "500", 1); }, 1, true},
      {"drop, then resumed with Range", 0, [](const std::string& u) { ArmFault(u, "drop", 1, 30000); }, 1, false},
      {"drop, then resumed on the streamed route", 2, [](const std::string& u) { ArmFault(u, "drop", 1, 100000); },
       1, false},
      {"complete handout downloaded again", 0, {}, 0, false},
      {"complete streamed handout downloaded again", 2, {}, 0, false},
  };
  // Each probe deletes the local file, hashes the school's copy, arms its fault and runs two
  // attempts. The second, with the fault spent, must finish with exactly the school's bytes and
  // size.
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    const HandoutInfo& h = handouts_[p.handout];
    const std::string path = local_.path() + "/" + h.id + ".pdf";
    fs::remove(path);
    const std::string want = SchoolSha(h.file_url);
    if (p.arm) p.arm(h.file_url);
    EXPECT_EQ(DownloadHandout(h, path), p.firstResult);
    if (p.emptyAfterFirst) {
      EXPECT_EQ(GetFileSizeOf(path), 0u);
    }
    // A dropped transfer keeps a partial file: more than nothing and less than the full size.
    if (p.firstResult == 1 && !p.emptyAfterFirst) {
      EXPECT_GT(GetFileSizeOf(path), 0u);
      // file_size counts KiB, so a file_size of "2" means 2048 bytes on disk.
      EXPECT_LT(GetFileSizeOf(path), static_cast<uint64_t>(std::stoll(h.file_size)) * 1024);
    }
    // The next attempt (faults spent) completes with exactly the school's file,
    // also when the first one already had it all.
    EXPECT_EQ(DownloadHandout(h, path), 0);
    EXPECT_EQ(Sha256(ReadFile(path)), want);
    EXPECT_EQ(GetFileSizeOf(path), static_cast<uint64_t>(std::stoll(h.file_size)) * 1024);
  }
}

TEST_F(DownloadProbeTest, ACutHandoutFromAServerWithoutRangeStartsOverAndCompletes) {
  const HandoutInfo& h = handouts_[0];
  std::string school;
  ASSERT_TRUE(HttpClient::Instance().Get(h.file_url, school));
  struct Probe {
    const char* name;
    bool partialStatus;
  } probes[] = {{"plain 200 to a ranged request", false}, {"206 that names no range", true}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    WholeFileServer server(school, 20000, p.partialStatus);
    HandoutInfo plain = h;
    plain.file_url = server.Url();
    // to_string of the bool gives "0" or "1", so the two probes write different files.
    const std::string path = local_.path() + "/" + std::to_string(p.partialStatus) + "-norange.pdf";
    EXPECT_EQ(DownloadHandout(plain, path), 1);
    EXPECT_EQ(GetFileSizeOf(path), 20000u);
    EXPECT_EQ(DownloadHandout(plain, path), 0);
    EXPECT_EQ(Sha256(ReadFile(path)), Sha256(school));
    const auto ranges = server.Ranges();
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[1], "bytes=20000-");  // the rest was asked for, the whole file taken
  }
}

// The file sits in the server's media folder under a name holding the process id. The first
// attempt is cut, then the file is swapped for another of equal length, so only content can show
// the change. The retry must end with the new version alone.
TEST_F(DownloadProbeTest, AFileThatChangedBetweenTwoAttemptsIsNeverSpliced) {
  // A file of the school's media folder, replaced by another version of the same size
  // after the first attempt was cut.
  const std::string folder = vodtest::Server().AssetsDir() + "/media/probe" + std::to_string(getpid());
  fs::create_directories(folder);
  const std::string file = folder + "/changing.pdf";
  const std::string first = "%PDF-1.4\n" + std::string(300000, 'a');
  const std::string second = "%PDF-1.4\n" + std::string(300000, 'b');
  std::ofstream(file, std::ios::binary) << first;
  HandoutInfo h = handouts_[0];
  h.file_url = vodtest::Server().SignedUrl("/vod/media/probe" + std::to_string(getpid()) + "/changing.pdf");
  // A file_size of "0" gives no announced size to compare against.
  h.file_size = "0";
  const std::string path = local_.path() + "/changing.pdf";
  ArmFault(h.file_url, "drop", 1, 100000);
  EXPECT_EQ(DownloadHandout(h, path), 1);
  EXPECT_GT(GetFileSizeOf(path), 0u);
  {
    std::ofstream(file + ".new", std::ios::binary) << second;
    // The rename replaces the file in one step, so the server never serves a half-written version.
    fs::rename(file + ".new", file);
  }
  EXPECT_EQ(DownloadHandout(h, path), 0);
  EXPECT_EQ(Sha256(ReadFile(path)), Sha256(second));
  // Nothing is left beside the finished file.
  EXPECT_FALSE(fs::exists(local_.path() + "/.changing.pdf.validator"));
  fs::remove_all(folder);
}

TEST_F(DownloadProbeTest, AHandoutWhoseSizeDiffersFromTheRecordIsNotDone) {
  // The school sends a complete, well-formed file, but not the one the API announced.
  HandoutInfo h = handouts_[0];
  // Doubling the announced size makes the complete, correct file a mismatch, so both attempts
  // report failure.
  h.file_size = std::to_string(std::stoll(h.file_size) * 2);
  const std::string path = local_.path() + "/wrong-size.pdf";
  EXPECT_EQ(DownloadHandout(h, path), 1);
  EXPECT_EQ(DownloadHandout(h, path), 1);  // a complete file of the wrong size stays a failure
}

TEST_F(DownloadProbeTest, ALocalFileLongerThanTheServersStartsOver) {
  const HandoutInfo& h = handouts_[0];
  const std::string path = local_.path() + "/longer.pdf";
  // A local file 5000 bytes longer than the full size must be replaced, not treated as complete or
  // resumed.
  std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(std::stoll(h.file_size)) * 1024 + 5000, 'x');
  EXPECT_EQ(DownloadHandout(h, path), 0);
  EXPECT_EQ(Sha256(ReadFile(path)), SchoolSha(h.file_url));
}

TEST_F(DownloadProbeTest, ASegmentAnsweredWithTextIsNeverKept) {
  const std::string vid = vodtest::kLesson1Min;
  const std::string segment = "/vod/media/" + vid + "/seg_00007.ts";
  struct Probe {
    int count;
    bool completes;
  } probes[] = {{1, true}, {100, false}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.count);
    TempDir dir;
    vodtest::DownloadRecorder rec;
    auto d = vod::MediaDownloader::CreateMediaDownloader();
    d->SetListener(&rec);
    // Set on the downloader before Prepare, as in every run of this test.
    d->SetRetryPolicy(3, 50);
    d->Prepare(vodtest::Source(vid, vodtest::PlayAuth(vid)));
    ASSERT_TRUE(rec.WaitPrepared());
    d->SelectTrack(0);
    d->SetSaveDir(dir.path());
    ArmFault(segment, "nonjson", p.count);
    d->Start();
    ASSERT_TRUE(rec.WaitDone());
    const std::string playlist = dir.path() + "/" + vid + "_0.m3u8";
    if (p.completes) {
      ASSERT_FALSE(rec.error) << rec.error->message;
      // Every segment is the school's own.
      const std::string media = vodtest::Server().AssetsDir() + "/media/" + vid;
      int compared = 0;
      for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().extension() != ".ts") continue;
        EXPECT_EQ(Sha256(ReadFile(e.path())), Sha256(ReadFile(media + "/" + e.path().filename().string())))
            << e.path();
        ++compared;
      }
      EXPECT_EQ(compared, 30);
    } else {
      ASSERT_TRUE(rec.error);
      EXPECT_EQ(rec.error->code, vod::kErrorSegment);
      EXPECT_FALSE(fs::exists(dir.path() + "/seg_00007.ts"));
      EXPECT_FALSE(fs::exists(playlist));
      EXPECT_EQ(rec.completions, 0);
    }
    // Clears what the 100-count probe leaves armed before the next probe runs.
    vodtest::Server().Admin("/admin/clear");
  }
}

// A home with nothing under it, as on a fresh machine, with a umask that would
// leave files readable by everyone.
class FreshHomeTest : public DownloadProbeTest {
 protected:
  // umask 022 would leave new files 0644 and folders 0755, so the 0600 and 0700 checks below show
  // the code sets modes itself. HOME and the XDG variables are saved and unset so every path falls
  // back to the temp home.
  void SetUp() override {
    DownloadProbeTest::SetUp();
    oldMask_ = umask(022);
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      const char* value = getenv(v);
      saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(v);
    }
    setenv("HOME", home_.path().c_str(), 1);
    gLoginAccount = "zhangsan";
  }
  // Databases and the log file are closed before HOME is restored, so nothing stays open under the
  // temp home. The umask is put back last among this class's steps.
  void TearDown() override {
    UserDB::Drop();
    CourseDB::Drop();
    CloseLogFile();
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    umask(oldMask_);
    DownloadProbeTest::TearDown();
  }
  TempDir home_;
  mode_t oldMask_ = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Creates every kind of private data under the fresh home: user and course databases, a registry
// value, a log file, a handout and an encrypted lesson. Every folder on the way must be 0700 and
// every file 0600.
TEST_F(FreshHomeTest, DataFoldersAreMadeWithTheirParentsAndEveryPrivateFileIsTheUsersOnly) {
  const std::string data = home_.path() + "/.local/share/qalm";
  ASSERT_FALSE(fs::exists(home_.path() + "/.local"));

  UserDB::Get().SaveUser("zhangsan", "Xuexi2026");
  EXPECT_EQ(UserDB::Get().GetPassword("zhangsan"), "Xuexi2026");
  ASSERT_TRUE(CourseDB::Get().IsOpened());
  EXPECT_TRUE(CourseDB::Get().InsertClass("10101", "建设工程经济精讲班", DT_DOCUMENT));
  ASSERT_EQ(WriteRegValue("account", "zhangsan"), 0);
  const std::string logDir = home_.path() + "/.local/state/qalm/log/";
  // The trailing "/" is cut off before the folder tree is made.
  ASSERT_TRUE(EnsureFolderTree(logDir.substr(0, logDir.size() - 1)));
  ASSERT_TRUE(OpenLogFile(logDir + "browserlog20261216.txt"));
  LogNormal("probe");

  const std::string handout = GetDownloadDir() + handouts_[0].id + ".pdf";
  ASSERT_EQ(DownloadHandout(handouts_[0], handout), 0);

  const std::string vid = vodtest::kLessonAes;
  const std::string lesson = GetDownloadDir() + "lessons/" + vid;
  vodtest::DownloadRecorder rec;
  auto d = vod::MediaDownloader::CreateMediaDownloader();
  d->SetListener(&rec);
  d->Prepare(vodtest::Source(vid, vodtest::PlayAuth(vid)));
  ASSERT_TRUE(rec.WaitPrepared());
  d->SelectTrack(0);
  d->SetSaveDir(lesson);
  d->Start();
  ASSERT_TRUE(rec.WaitDone());
  ASSERT_FALSE(rec.error) << rec.error->message;

  for (const std::string& folder : {home_.path() + "/.local", home_.path() + "/.local/share", data,
                                   data + "/SqUserDB", data + "/zhangsan", data + "/zhangsan/db",
                                   data + "/zhangsan/download", lesson, home_.path() + "/.config/qalm", logDir})
    EXPECT_EQ(Mode(folder), 0700u) << folder;
  std::vector<std::string> files = {data + "/SqUserDB/squser.db", data + "/zhangsan/db/courseNew.db",
                                    RegistryFilePath(), logDir + "browserlog20261216.txt", handout};
  int keys = 0;
  // Every file of the lesson folder is checked, and counting the .key files ensures the encrypted
  // lesson actually left keys to check.
  for (const auto& e : fs::directory_iterator(lesson)) {
    files.push_back(e.path());
    keys += e.path().extension() == ".key";
  }
  EXPECT_GT(keys, 0);
  for (const auto& f : files) EXPECT_EQ(Mode(f), 0600u) << f;
}

}  // namespace
