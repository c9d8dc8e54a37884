// The journey fixture.
#include "e2e/journey.h"

#include "e2e/login_screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace e2e {

// Uses "log/" beside the program when that folder or the program folder is writable by the test
// (access checks the real user); otherwise the sandbox's state folder.
std::string LogFolderFor(const std::string& programFolder, const Sandbox& home) {
  const std::string folder = programFolder + "/";
  const std::string local = folder + "log/";
  if (access(local.c_str(), W_OK) == 0 || access(folder.c_str(), W_OK) == 0) return local;
  return home.StateHome() + "/qalm/log/";
}

std::string ScreenshotFolder(const std::string& journey) {
  // One folder per journey under the build folder that QALM_BINARY_DIR names at compile time.
  return std::string(QALM_BINARY_DIR) + "/e2e-screenshots/" + journey + "/";
}

void Journey::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Value-parameterised journeys are "Passes/<Journey>" and "<test>/<pass>": the folder
  // is "<Journey>.<test>.<pass>".
  std::string suite = info->test_suite_name();
  // Drops the part up to the first '/'; with no '/', find gives npos and npos + 1 wraps to 0, so
  // the whole name stays. E.g. "Passes/Login" and "Basic/2" give "Login.Basic/2", then
  // "Login.Basic.2".
  suite = suite.substr(suite.find('/') + 1);
  journey_ = suite + "." + info->name();
  std::replace(journey_.begin(), journey_.end(), '/', '.');
  std::error_code ec;
  // Old screenshots are removed first, so the folder only holds this run's steps, numbered from
  // 01; errors are ignored through ec.
  std::filesystem::remove_all(ScreenshotFolder(journey_), ec);
  std::filesystem::create_directories(ScreenshotFolder(journey_), ec);
  home_ = std::make_unique<Sandbox>();
  // A fatal assertion in SetUp means the test body does not run.
  ASSERT_TRUE(home_->Ok());
  school_ = std::make_unique<DemoServer>();
  ASSERT_TRUE(school_->Start()) << "the demo school did not start";
}

void Journey::TearDown() {
  // A client still running at teardown gets a last "left-open" screenshot before it is killed.
  if (client_ && client_->Running()) {
    Step("left-open");
    client_->Kill();
  }
  // The client is released first, before the tray, the school and the sandbox it was started with.
  client_.reset();
  tray_.reset();
  school_.reset();
  home_.reset();
}

// Both hosts point at the demo server, and the CA file comes from the same server.
std::map<std::string, std::string> Journey::SchoolSettings() const {
  return {
      {"QALM_API_HOST", school_->BaseUrl()},
      {"QALM_WEB_HOST", school_->BaseUrl()},
      {"QALM_CA_FILE", school_->CaFile()},
  };
}

Client& Journey::StartQalm(const std::string& exe, const std::string& programFolder) {
  // Only a failure is recorded; the old client is still replaced, and its destructor kills it if
  // it runs.
  if (client_ && client_->Running()) ADD_FAILURE() << "a client still runs; end it first";
  program_ = programFolder.empty() ? std::filesystem::path(exe).parent_path().string() : programFolder;
  std::map<std::string, std::string> env = home_->Environment();
  // The school's settings override any of the same name from the sandbox's environment.
  for (auto& [name, value] : SchoolSettings()) env[name] = value;
  // The bus address is passed only when StartTray ran before this call.
  if (tray_) env["DBUS_SESSION_BUS_ADDRESS"] = tray_->BusAddress();
  const DayLog whole(LogFolderFor(program_, *home_));
  logPath_ = whole.Path();
  // Taken before the start, so the path and offset mark where this run's lines begin in today's
  // file.
  logOffset_ = whole.Size();
  client_ = std::make_unique<Client>(exe, std::move(env));
  EXPECT_TRUE(client_->Start()) << "cannot start " << exe;
  return *client_;
}

void Journey::ArmSchoolFaults() {
  // The first armed fault that matches a path takes the request: the narrow ones first.
  for (const char* query : {"/admin/fault?prefix=/api/user/myClass&kind=500&count=1&value=0",
                            "/admin/fault?prefix=/files/handouts/&kind=drop&count=1&value=4096",
                            "/admin/fault?prefix=/vod/media/&kind=drop&count=1&value=4096",
                            "/admin/fault?prefix=/api/&kind=delay&count=100000&value=2000"})
    EXPECT_NE(school_->Admin(query), "") << "the school refused " << query;
}

TrayHost* Journey::StartTray() {
  // Calling again returns the same host; after a failed start the pointer is null, so callers must
  // check it.
  if (tray_) return tray_.get();
  const std::string folder = home_->Root() + "/tray";
  std::filesystem::create_directories(folder);
  tray_ = std::make_unique<TrayHost>(folder);
  if (!tray_->Start()) tray_.reset();
  return tray_.get();
}

bool Journey::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
  Client* c = client_.get();
  // False without a client; the wait also ends early once the client process has ended.
  return c && Log().WaitFor(c->Pid(), prefix, timeout, [c] { return c->Running(); });
}

WindowQuery Journey::ClientWindow(const std::string& className) const {
  WindowQuery q;
  // With no client, pid 0 leaves the search unfiltered by process.
  q.pid = client_ ? client_->Pid() : 0;
  q.instance = className;
  q.wmClass = kProgramClass;
  q.title = kProductTitle;
  return q;
}

WindowRef Journey::WaitForWindow(const std::string& className, std::chrono::milliseconds timeout) {
  Client* c = client_.get();
  // With no client, alive() is false, so the wait gives up after the first search.
  return e2e::WaitForWindow(ClientWindow(className), timeout, [c] { return c && c->Running(); });
}

WindowRef Journey::WaitForLoginForm() {
  // The log line comes first, so a form window is only looked for once the client reports it
  // created.
  EXPECT_TRUE(WaitForLine("*************after gSpLoginBackDlg Create*************"));
  const WindowRef form = WaitForWindow(login_form::kClass);
  if (!form) return form;
  std::string instance, wmClass;
  EXPECT_TRUE(WindowClass(form, instance, wmClass));
  EXPECT_EQ(instance, login_form::kClass);
  EXPECT_EQ(wmClass, kProgramClass);
  const Geometry g = WindowGeometry(form);
  EXPECT_EQ(g.width, login_form::kWidth);
  EXPECT_EQ(g.height, login_form::kHeight);
  return form;
}

void Journey::ExpectStartupLines() {
  ASSERT_TRUE(client_);
  // These must appear in this order among the main thread's lines; other lines may lie between
  // them.
  const std::vector<std::string> startup = {
      kStartLine,
      "FindWindow(L\"mainDlgClass\", QALM_DLG_NAME) nullptr",
      "*************after CefInitialize*************",
      "*************after CreateMyThreadPool*************",
      "*************after gSpLoginBackDlg Create*************",
  };
  std::string missing;
  EXPECT_TRUE(DayLog::InOrder(Log().LinesOf(client_->Pid()), startup, &missing))
      << "start-up line missing or out of order: " << missing << " (log " << Log().Path() << ")";
}

bool Journey::WaitForMainWindow(std::chrono::milliseconds timeout) {
  return static_cast<bool>(WaitForWindow("mainDlgClass", timeout));
}

void Journey::Step(const std::string& name) {
  char number[16];
  // The zero-padded number ("01-") makes the files sort in step order; step_ counts up across the
  // whole journey.
  std::snprintf(number, sizeof number, "%02d-", ++step_);
  const std::string path = ScreenshotFolder(journey_) + number + name + ".png";
  EXPECT_TRUE(SettledScreenshot(path)) << "no screenshot for step " << name;
}

void Journey::ExpectCleanEnd() {
  ASSERT_TRUE(client_);
  const pid_t pid = client_->Pid();
  // Stop gives 0 only for exit code 0; a signal or a time-out gives -1.
  EXPECT_EQ(client_->Stop(), 0) << "the client did not end cleanly";
  const std::vector<std::string> lines = Log().LinesOf(pid);
  ASSERT_FALSE(lines.empty());
  // The end line must be the main thread's very last message.
  EXPECT_EQ(lines.back(), kEndLine);
}

}  // namespace e2e
