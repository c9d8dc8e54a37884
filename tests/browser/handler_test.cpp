// BrowserHandler over real WebKit views in a plain GTK window: pop-ups, script
// dialogs, context menus, failed loads, a web process that dies, and the browser
// list when a second browser closes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "plain_host.h"
#include "web/context.h"
#include "web/cookie_manager.h"
#include "web/load_error.h"

using webtest::PlainHost;
using webtest::RunUntil;
using webtest::WritePage;

namespace {

// Every page starts with the title "start", so a changed title proves its script ran.
std::string Page(const std::string& body) {
  return "<!doctype html><html><head><meta charset='utf-8'><title>start</title></head><body>" + body +
         "</body></html>";
}

// Returns the main-frame URL of the handler's current browser, or empty while there is none.
std::string Url(const PlainHost& p) {
  auto b = p.handler->GetBrowser();
  return b ? b->GetMainFrameUrl() : "";
}

// A local TCP port that nobody listens on.
int ClosedPort() {
  // Binding to port 0 on loopback makes the kernel choose a free port, and getsockname reads it
  // back. Closing the socket leaves that port with no listener, so a connection to it is refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(Handler, ViewsFollowTheFrameworkSwitchesAndCookiesPersist) {
  WebKitSettings* s = web::NewViewSettings();
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(s), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_object_unref(s);
  EXPECT_EQ(webkit_web_context_get_cache_model(web::GetWebContext()), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  auto cookies = web::CookieManager::GetGlobalManager();
  ASSERT_TRUE(cookies);
  EXPECT_EQ(cookies->GetSupportedSchemes(), (std::vector<std::string>{"http", "https"}));
  EXPECT_EQ(cookies->GetStoragePath(), webtest::TempDir() + "cache/qalm/webkit/cookies.sqlite");
  // The cookie database file must appear at the storage path within 5 s.
  EXPECT_TRUE(RunUntil([&] { return g_file_test(cookies->GetStoragePath().c_str(), G_FILE_TEST_EXISTS); }, 5000));
}

TEST(Handler, PopupsLoadInTheSameViewAndMakeNoWindow) {
  const std::string target = WritePage("popup-target.html", Page("<p>target</p>"));
  PlainHost p(WritePage("popup.html", Page("<a id='l' target='_blank' href='" + target +
                                           "'>open</a><script>document.getElementById('l').click();</script>")));
  // The _blank link's target replaces the page in the existing view. One open browser and a
  // one-entry list show that no second browser was made.
  ASSERT_TRUE(RunUntil([&] { return Url(p) == target; })) << Url(p);
  EXPECT_EQ(web::OpenBrowserCount(), 1u);
  EXPECT_EQ(p.handler->GetBrowserList().size(), 1u);
}

TEST(Handler, ManyPopupsStayInOneView) {
  const std::string target = WritePage("many-target.html", Page("<p>last</p>"));
  PlainHost p(WritePage("many.html", Page("<script>for (var i = 0; i < 60; ++i) window.open('" + target +
                                          "?n=' + i, 'w' + i);</script>")));
  // Any of the 60 named windows may be the one last loaded, so the poll accepts any "?n=" suffix.
  // RunFor(300) then lets late pop-ups arrive before the counts are checked.
  ASSERT_TRUE(RunUntil([&] { return Url(p).rfind(target + "?n=", 0) == 0; })) << Url(p);
  webtest::RunFor(300);
  EXPECT_EQ(web::OpenBrowserCount(), 1u);
  GList* toplevels = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(toplevels), 1u) << "only the test's own window";
  g_list_free(toplevels);
}

TEST(Handler, ScriptDialogsShowNothingAndDoNotBlock) {
  PlainHost p(WritePage("dialogs.html", Page("<script>alert('a'); var c = confirm('b'); var r = prompt('c', 'd');"
                                             "document.title = 'after:' + c + ':' + r;</script>")));
  // The title "after:false:null" shows the script got past all three dialogs, with confirm
  // answered false and prompt answered null. The single toplevel shows that no dialog window
  // opened.
  ASSERT_TRUE(p.WaitTitle("after:false:null", 5000)) << p.Title();
  GList* toplevels = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(toplevels), 1u);
  g_list_free(toplevels);
}

// A menu whose only state is its item count, so the test can see whether the handler called Clear.
class EmptyableMenu : public web::ContextMenu {
 public:
  explicit EmptyableMenu(size_t n) : n_(n) {}
  size_t GetCount() const override { return n_; }
  void Clear() override { n_ = 0; }

 private:
  size_t n_;
};

// Page, frame and page-with-link menus are emptied. Editable and plain menus keep their 3 items.
// The handler runs with no delegate and a null browser.
TEST(Handler, ContextMenuIsClearedOnPagesAndFrames) {
  cef::BrowserHandler handler;
  const struct {
    int flags;
    size_t left;
  } cases[] = {{web::CM_TYPEFLAG_PAGE, 0},
               {web::CM_TYPEFLAG_FRAME, 0},
               {web::CM_TYPEFLAG_PAGE | web::CM_TYPEFLAG_LINK, 0},
               {web::CM_TYPEFLAG_EDITABLE, 3},
               {web::CM_TYPEFLAG_NONE, 3}};
  for (const auto& c : cases) {
    EmptyableMenu menu(3);
    handler.OnBeforeContextMenu(nullptr, c.flags, menu);
    EXPECT_EQ(menu.GetCount(), c.left) << "flags " << c.flags;
  }
}

TEST(Handler, FailedLoadsReportTheirCodes) {
  const struct {
    std::string url;
    int code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", web::ERR_CONNECTION_REFUSED},
      {"file://" + webtest::TempDir() + "missing.html", web::ERR_FILE_NOT_FOUND},
      {"http://qalm-no-such-host.invalid/", web::ERR_NAME_NOT_RESOLVED},
  };
  for (const auto& c : cases) {
    PlainHost p(c.url);
    // The 30 s limit leaves time for the .invalid host lookup to fail. Each case must report its
    // own code, a non-empty text and the URL it requested.
    ASSERT_TRUE(RunUntil([&] { return p.errorCode != 0; }, 30000)) << c.url;
    EXPECT_EQ(p.errorCode, c.code) << c.url << ": " << p.errorText;
    EXPECT_FALSE(p.errorText.empty());
    EXPECT_EQ(p.errorUrl, c.url);
  }
}

TEST(Handler, DeadWebProcessIsReportedAndTheViewRecovers) {
  PlainHost p(WritePage("crash.html", Page("<script>document.title = 'up';</script>")));
  ASSERT_TRUE(p.WaitTitle("up"));
  webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(p.GetBrowser()->GetWidget()));
  ASSERT_TRUE(RunUntil([&] { return p.terminated >= 0; }));
  // Terminating from the program is reported as TS_PROCESS_WAS_KILLED. A later reload must end a
  // load and rerun the page's script.
  EXPECT_EQ(p.terminated, web::TS_PROCESS_WAS_KILLED);
  const int before = p.loadEnds;
  p.GetBrowser()->Reload();
  ASSERT_TRUE(RunUntil([&] { return p.loadEnds > before; }));
  EXPECT_TRUE(p.WaitTitle("up"));
}

TEST(Handler, ClosingTheSecondBrowserRevivesAndReloadsTheFirst) {
  PlainHost p(WritePage("first.html", Page("<script>document.title = 'first';</script>")));
  ASSERT_TRUE(p.WaitTitle("first"));
  auto first = p.GetBrowser();
  // A second browser with the same handler goes on the same fixed container with no URL and
  // becomes the handler's current browser.
  ASSERT_TRUE(web::CreateBrowser(web::WindowInfo{p.fixed, 0, 0, 640, 480, true}, p.handler, ""));
  ASSERT_TRUE(RunUntil([&] { return p.handler->GetBrowserList().size() == 2; }));
  auto second = p.GetBrowser();
  EXPECT_FALSE(second->IsSame(first));
  EXPECT_FALSE(gtk_widget_get_visible(first->GetWidget())) << "a browser behind the current one is hidden";
  const int before = p.loadEnds;
  second->CloseBrowser(true);
  ASSERT_TRUE(RunUntil([&] { return p.handler->GetBrowserList().size() == 1; }));
  EXPECT_TRUE(p.GetBrowser()->IsSame(first));
  EXPECT_TRUE(gtk_widget_get_visible(first->GetWidget()));
  // Closing the second browser makes the first current and visible again, and the first reloads,
  // which raises loadEnds.
  EXPECT_TRUE(RunUntil([&] { return p.loadEnds > before; })) << "the revived browser reloads";
  EXPECT_FALSE(second->IsValid());
}

}  // namespace
