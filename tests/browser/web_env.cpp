// Browser test environment.
#include "web_env.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "browser/client_app_browser.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"
#include "web/context.h"

#include <webkit2/webkit2.h>
#include <memory>

namespace webtest {
namespace {

// Builds the path of the log file for the current local date; tm_year counts from 1900 and tm_mon
// from 0, hence the +1900 and +1.
std::string TodayLog(const std::string& folder, const std::string& base) {
  const std::time_t now = std::time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return LogFilePath(folder, base, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// Before main, so that GLib, which reads these once, sees them when the GUI comes up.
[[maybe_unused]] const bool gSettingsSet = [] {
  // The lambda runs during static initialization, before main and before any test brings up the
  // GUI. TRUE replaces a value already in the environment, while the FALSE below keeps a CA file
  // the test program set itself.
  g_setenv("QALM_WEBEXT_DIR", QALM_BINARY_DIR "/src/webext", TRUE);
  g_setenv("XDG_CACHE_HOME", (TempDir() + "cache").c_str(), TRUE);
  // The demo school's CA, unless a test program chose another trust.
  g_setenv("QALM_CA_FILE", QALM_BINARY_DIR "/server/assets/ca.pem", FALSE);
  return true;
}();

class WebEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test. The log folder is made before the process log is opened in
  // it, and the render log gets its own folder, which ReadRenderLog reads later.
  void SetUp() override {
    // Logs of this test program's own: tests running beside it hold the shared ones.
    EnsureFolderTree(TempDir() + "log/");
    StartProcessLog(TempDir() + "log/", "browserlog", std::time(nullptr));
    ASSERT_TRUE(cef::StartBrowserFramework(&app_, TempDir() + "renderlog/"));
  }
  void TearDown() override {
    // Pumping the loop for 50 ms after stopping lets callbacks queued during shutdown run before
    // the program exits.
    cef::StopBrowserFramework();
    RunFor(50);
  }

 private:
  cef::ClientAppBrowser app_;
};

// AddGlobalTestEnvironment takes ownership of the object, and a namespace-scope initializer
// registers it before main runs the tests.
[[maybe_unused]] ::testing::Environment* const gEnv = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

}  // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
  // The monotonic clock counts microseconds, so timeoutMs 15000 puts end 15 000 000 ahead. done()
  // is checked first, so a condition that already holds returns true without pumping.
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    // A non-blocking iteration returns FALSE when nothing was dispatched, and only then does the
    // comma expression sleep 1 ms, so an idle loop does not spin.
    g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
  }
  return true;
}

void RunFor(int ms) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
}

const std::string& TempDir() {
  // Function-local statics are built once on first call and destroyed at exit. The cached path
  // ends in "/" so callers append names directly.
  static const ::TempDir folder;  // removed at exit
  static const std::string dir = folder.path() + "/";
  return dir;
}

std::string WritePage(const std::string& name, const std::string& html) {
  const std::string path = TempDir() + name;
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its URL is returned.
  std::ofstream(path, std::ios::binary) << html;
  return "file://" + path;
}

std::string EvalJs(GtkWidget* view, const std::string& script, int timeoutMs) {
  struct Result {
    bool done = false;
    std::string text;
  };
  auto result = std::make_shared<Result>();
  // The callback gets a heap copy of the shared pointer, so the Result outlives this function if
  // RunUntil times out first. The callback deletes that copy, and the Result is freed with its
  // last owner.
  auto* keep = new std::shared_ptr<Result>(result);
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<std::shared_ptr<Result>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (value) {
          gchar* s = jsc_value_to_string(value);
          (*r)->text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        } else {
          (*r)->text = std::string("error: ") + (error ? error->message : "");
          if (error) g_error_free(error);
        }
        (*r)->done = true;
        delete r;
      },
      keep);
  // On timeout done stays false and whatever text is present, normally empty, is returned.
  RunUntil([&] { return result->done; }, timeoutMs);
  return result->text;
}

std::string ReadRenderLog() { return testsupport::ReadUtf16Log(TodayLog(TempDir() + "renderlog/", "renderlog")); }
std::string ReadBrowserLog() { return testsupport::ReadUtf16Log(TodayLog(TempDir() + "log/", "browserlog")); }

RecordingHost::RecordingHost() { hwnd_ = win::RegisterWindow(this); }
RecordingHost::~RecordingHost() { win::UnregisterWindow(hwnd_); }

// Every message is recorded. Only a page-call payload adds params and a kept reply, and with
// autoReply that reply is invoked at once.
win::LRESULT RecordingHost::HandleMessage(win::Message& msg) {
  Received r{msg.message, msg.wParam, {}};
  if (auto* call = win::PayloadAs<cef::JsCallPayload>(msg.payload)) {
    r.params = call->params;
    replies.push_back(call->reply);
    if (autoReply && call->reply) call->reply(replyCode, replyData);
  }
  received.push_back(std::move(r));
  return 0;
}

size_t RecordingHost::Count(win::UINT message) const {
  size_t n = 0;
  for (auto& r : received) n += r.message == message;
  return n;
}

// Searches from the newest entry. The pointer is into received, so a later message that grows the
// vector invalidates it.
const RecordingHost::Received* RecordingHost::Last(win::UINT message) const {
  for (auto it = received.rbegin(); it != received.rend(); ++it)
    if (it->message == message) return &*it;
  return nullptr;
}

}  // namespace webtest
