// The browser control in real skin windows: the browser on the window's canvas at
// the control's rectangle, messages 1037 and 1039, page calls reaching the host
// window, loads before the browser exists, load errors, a dying web process,
// developer tools, context menus and the control's end with its window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

#include "browser/browser_messages.h"
#include "browser/cef_native_control.h"
#include "dui/window_impl_base.h"
#include "support/demo_server.h"
#include "web/browser.h"
#include "web_env.h"
#include "win/window.h"

// Last: Xlib defines macros such as None and BadValue.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

namespace {

using webtest::RunFor;
using webtest::RunUntil;
using webtest::WritePage;

// The 40-pixel label sits above the browser control in a 640×480 window, so the control's
// rectangle is x=0, y=40, 640 wide and 440 high. The canvas test checks those numbers, and
// InitWindow finds the control by the name "browser".
const char* const kSkin = R"(<Window size="640,480">
  <VerticalLayout>
    <Label name="lbTop" height="40" text="题库"/>
    <CefControl name="browser"/>
  </VerticalLayout>
</Window>)";

// A skin window that records what its browser control sends it: the browser id, how many loads
// have ended, and each page call with its params. The tests read these public fields while polling
// with RunUntil.
class HostDlg : public dui::WindowImplBase {
 public:
  // One page call as this window received it: the message number and the params string taken from
  // the message payload.
  struct Call {
    win::UINT id;
    std::string params;
  };
  std::string GetWindowClassName() const override { return "browserTestDlgClass"; }
  std::string GetSkinFile() override { return kSkin; }
  // Each element class in the skin is passed to the browser-control factory together with this
  // window's handle, so the control built for the CefControl element knows which window to post
  // to.
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override {
    return cef::CreateBrowserControl(className, GetHWND());
  }
  // This runs after the skin is built. The cast leaves control null if the element named browser
  // is not a CefNativeControl, and the tests' control checks then fail.
  void InitWindow() override { control = dynamic_cast<cef::CefNativeControl*>(m_pm.FindControl("browser")); }
  // Three kinds of message are marked handled: the browser-id message, the load-end message, and
  // any message from 1524 to 1536. Every message, handled or not, is still passed to the base
  // class along with the flag.
  win::LRESULT HandleCustomMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override {
    if (msg == cef::WM_MAINDLG_BROWSER_ID) {
      browserId = static_cast<int64_t>(wParam);
      handled = true;
    } else if (msg == cef::WM_BROWSER_LOAD_END) {
      ++loadEnds;
      handled = true;
    } else if (msg >= 1524 && msg <= 1536) {
      auto* call = win::PayloadAs<cef::JsCallPayload>(GetCurrentMessage()->payload);
      calls.push_back({msg, call ? call->params : "<none>"});
      // Replying with code 0 and data "ok" lets the page's callback run. The tests then look for
      // ":0:ok" in the title or "data=ok" in the page's log.
      if (call && call->reply) call->reply(0, "ok");
      handled = true;
    }
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
  }

  // Opens a borderless popup of the skin's size at x, y. The two-window test uses x=660 so the
  // 640-wide windows do not overlap.
  bool Open(int x = 0, int y = 0) { return Create(nullptr, "岚禾网校", win::WS_POPUP, 0, x, y, 640, 480) != nullptr; }
  // Returns null both before the asynchronous creation finishes and after the browser has closed.
  web::BrowserPtr Browser() const { return control ? control->GetBrowser() : nullptr; }
  // Reads the title straight from the WebKit view. It returns empty when there is no browser, no
  // widget or no title yet, so a poll for a title simply keeps waiting.
  std::string Title() const {
    auto b = Browser();
    const char* t = b && b->GetWidget() ? webkit_web_view_get_title(WEBKIT_WEB_VIEW(b->GetWidget())) : nullptr;
    return t ? t : "";
  }

  cef::CefNativeControl* control = nullptr;
  int64_t browserId = -1;
  int loadEnds = 0;
  std::vector<Call> calls;
};

// Opens a host window, shows it and loads url into its control at once.
std::unique_ptr<HostDlg> OpenHost(const std::string& url, int x = 0) {
  auto dlg = std::make_unique<HostDlg>();
  if (!dlg->Open(x, 0)) return nullptr;
  dlg->ShowWindow(true, false);
  // An empty url loads nothing, which leaves the control to be driven later. The load may be
  // requested before the browser exists.
  if (dlg->control && !url.empty()) dlg->control->LoadURL(url);
  return dlg;
}

// Destroys the native window first, then runs the loop for 50 ms so the control can react to its
// window ending. Only after that is the C++ object freed.
void CloseHost(std::unique_ptr<HostDlg>& dlg) {
  win::DestroyWindow(dlg->GetHWND());
  RunFor(50);
  dlg.reset();
}

// Builds a UTF-8 page with the given title, a fixed paragraph and an inline script. For example,
// Page("甲", s) yields the title 甲, which the tests poll for.
std::string Page(const std::string& title, const std::string& script = "") {
  return "<!doctype html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" +
         "<p>正文</p><script>" + script + "</script></body></html>";
}

// The school's question bank over HTTPS in a skin window: its buttons call the
// client, the calls reach the host window and the log, and the answer shows.
TEST(BrowserControl, QuestionBankFromTheDemoSchoolCallsTheHostWindow) {
  // The pages are served over HTTPS, so the question bank only loads if the browser trusts the
  // server's CA.
  DemoServer server;
  ASSERT_TRUE(server.Start());
  auto dlg = OpenHost(server.BaseUrl() + "/Tiku/index/index.html");
  ASSERT_TRUE(dlg && dlg->control);
  ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "岚禾网校 · 题库"; })) << dlg->Title();
  GtkWidget* view = dlg->Browser()->GetWidget();
  // Clicking the page's pause button sends a call through app.call. The test expects it as message
  // 1536 with the params "{}".
  webtest::EvalJs(view, "document.getElementById('pause').click();");
  ASSERT_TRUE(RunUntil([&] { return !dlg->calls.empty(); }));
  EXPECT_EQ(dlg->calls.front().id, 1536u);
  EXPECT_EQ(dlg->calls.front().params, "{}");
  EXPECT_NE(webtest::ReadBrowserLog().find("CallCppFunc pauseVideo enter"), std::string::npos);
  // The "ok" reply sent by HandleCustomMessage goes back to the page, which writes it into its log
  // element.
  EXPECT_TRUE(RunUntil([&] {
    return webtest::EvalJs(view, "document.getElementById('log').textContent").find("data=ok") != std::string::npos;
  }));
  CloseHost(dlg);
}

TEST(BrowserControl, LoadBeforeCreationThenReportsIdAndLoadEnd) {
  const std::string url = WritePage("control-first.html", Page("第一页"));
  auto dlg = OpenHost(url);
  ASSERT_TRUE(dlg && dlg->control) << "the skin's cefcontrol element makes the control";
  // Right after LoadURL there is no browser yet, so the control must hold the URL until creation
  // finishes.
  EXPECT_FALSE(dlg->Browser()) << "the browser is made asynchronously";
  // Both the id message and at least one load end must arrive, and the reported id must equal the
  // browser's own identifier.
  ASSERT_TRUE(RunUntil([&] { return dlg->browserId >= 0 && dlg->loadEnds > 0; }));
  ASSERT_TRUE(dlg->Browser());
  EXPECT_EQ(dlg->browserId, static_cast<int64_t>(dlg->Browser()->GetIdentifier()));
  EXPECT_TRUE(RunUntil([&] { return dlg->Title() == "第一页"; })) << dlg->Title();
  EXPECT_EQ(dlg->control->GetStartUrl(), url);
  EXPECT_NE(webtest::ReadBrowserLog().find("加载网址，URL=" + url), std::string::npos);

  // The view sits on the window's canvas over the control's rectangle.
  GtkWidget* view = dlg->Browser()->GetWidget();
  // The view is a child of the window's canvas widget, not of a window of its own.
  EXPECT_EQ(gtk_widget_get_parent(view), win::GetCanvas(dlg->GetHWND()));
  // The height follows from the skin: 440 = 480 − 40 for the label. The allocation can change
  // after the first layout, hence the poll.
  ASSERT_TRUE(RunUntil([&] {
    GtkAllocation a;
    gtk_widget_get_allocation(view, &a);
    return a.y == 40 && a.height == 440 && a.width == 640;
  }));
  CloseHost(dlg);
  // Destroying the host window must also end its browser, which leaves no open browsers in the
  // process.
  EXPECT_TRUE(RunUntil([] { return web::OpenBrowserCount() == 0; })) << "the browser ends with its window";
}

TEST(BrowserControl, PageCallsReachTheirOwnHostWindow) {
  // Each page sends its own title as params and appends the reply's code and data to its title. A
  // title such as "甲:0:ok" therefore shows the reply came back to the page that asked.
  const std::string script = "app.call('pauseVideo', JSON.stringify({who: document.title}), function(c, d) {"
                             "  document.title = document.title + ':' + c + ':' + d; });";
  auto a = OpenHost(WritePage("control-a.html", Page("甲", script)), 0);
  auto b = OpenHost(WritePage("control-b.html", Page("乙", script)), 660);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(RunUntil([&] { return a->Title() == "甲:0:ok" && b->Title() == "乙:0:ok"; }))
      << a->Title() << " " << b->Title();
  // Exactly one call per window with that window's own params. A call reaching both windows, or
  // the wrong one, breaks these counts or params.
  ASSERT_EQ(a->calls.size(), 1u);
  ASSERT_EQ(b->calls.size(), 1u);
  EXPECT_EQ(a->calls[0].id, 1536u);
  EXPECT_EQ(a->calls[0].params, R"({"who":"甲"})");
  EXPECT_EQ(b->calls[0].params, R"({"who":"乙"})");
  EXPECT_NE(a->browserId, b->browserId);
  EXPECT_NE(webtest::ReadBrowserLog().find("CallCppFunc pauseVideo enter"), std::string::npos);
  CloseHost(a);
  CloseHost(b);
}

TEST(BrowserControl, FailedLoadShowsTheErrorTextAndLogsTheHtml) {
  // Opens with no URL and waits for the browser, so the failing load goes through a live browser.
  auto dlg = OpenHost("");
  ASSERT_TRUE(RunUntil([&] { return dlg->Browser() != nullptr; }));
  const std::string url = "file://" + webtest::TempDir() + "no-such-page.html";
  dlg->control->LoadURL(url);
  std::string shown;
  ASSERT_TRUE(RunUntil([&] {
    shown = webtest::EvalJs(dlg->Browser()->GetWidget(), "document.body ? document.body.textContent : ''", 2000);
    // Keeps polling while the body is empty or its text begins with "error".
    return !shown.empty() && shown.rfind("error", 0) != 0;
  })) << shown;
  EXPECT_EQ(dlg->Browser()->GetMainFrameUrl(), url);
  const std::string log = webtest::ReadBrowserLog();
  const std::string line = "[error][";
  // The expected log entry embeds the whole error page: the URL twice, the body text read above,
  // and the code -6.
  const std::string html =
      "OnLoadError加载错误(含重新加载)！ <html><head><title>Page failed to load</title></head><body "
      "bgcolor=\"white\"><h2>Page failed to load.</h2><h4>URL:  <a href=\"" + url + "\">" + url +
      "</a><br/>Error:  " + shown + " (-6)</h4></body></html> ";
  // On failure, only the last 2000 characters of the log are printed.
  EXPECT_NE(log.find(html), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  CloseHost(dlg);
}

// The web processes this program starts (and aborts below) leave no core files.
const bool kNoCores = [] {
  // Sets both the soft and the hard limit to zero. This runs during static initialization, before
  // any test, and child processes started later inherit it.
  rlimit none{0, 0};
  return setrlimit(RLIMIT_CORE, &none) == 0;
}();

// Sends sig to this process's web processes (their command name is "WebKitWebProcess",
// cut to 15 characters by the kernel); returns how many got it.
int SignalWebProcesses(int sig) {
  int hit = 0;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc) return 0;
  // Each numeric entry in /proc is a process. Non-numeric names such as "self" give atoi 0 and are
  // skipped.
  while (const char* name = g_dir_read_name(proc)) {
    const int pid = std::atoi(name);
    if (pid <= 0) continue;
    gchar* stat = nullptr;
    if (!g_file_get_contents(("/proc/" + std::string(name) + "/stat").c_str(), &stat, nullptr, nullptr)) continue;
    const std::string text = stat;
    g_free(stat);
    // The stat line reads "pid (comm) state ppid …". Using the last ')' keeps a command name that
    // itself contains ')' in one piece. For example, "123 (WebKitWebProces) S 456 …" gives comm
    // WebKitWebProces, state 'S' at close+2 and ppid 456 from close+4.
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = text.substr(open + 1, close - open - 1);
    // If the text ends right after ')', the state counts as 'Z' and the process is skipped.
    const char state = close + 2 < text.size() ? text[close + 2] : 'Z';
    const int ppid = std::atoi(text.c_str() + close + 4);  // ") S <ppid>"
    // Only live children of this test process are signalled, so other programs' web processes are
    // untouched. hit counts only successful kill calls.
    if (comm == "WebKitWebProces" && state != 'Z' && ppid == getpid() && kill(pid, sig) == 0) ++hit;
  }
  g_dir_close(proc);
  return hit;
}

// Each case pairs a way of ending the web process with the termination status expected in the log:
// 1 when the program ends it, 2 when it crashes.
TEST(BrowserControl, DeadWebProcessIsLoggedWithTheUrl) {
  const struct {
    const char* how;
    std::function<void(GtkWidget*)> end;
    int status;
  } cases[] = {
      {"ended by the program", [](GtkWidget* v) { webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(v)); }, 1},
      // JavaScriptCore keeps a SIGSEGV handler of its own; an abort ends the process.
      {"crashed", [](GtkWidget*) {
         EXPECT_TRUE(kNoCores);
         EXPECT_GE(SignalWebProcesses(SIGABRT), 1);
       }, 2},
  };
  for (const auto& c : cases) {
    // Each case gets its own file, for example control-crash-2.html, so the log line it waits for
    // cannot match the earlier case's entry.
    const std::string url = WritePage(std::string("control-crash-") + std::to_string(c.status) + ".html", Page("崩溃前"));
    auto dlg = OpenHost(url);
    ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "崩溃前"; })) << c.how;
    c.end(dlg->Browser()->GetWidget());
    EXPECT_TRUE(RunUntil([&] {
      return webtest::ReadBrowserLog().find("OnRenderProcessTerminated status=" + std::to_string(c.status) +
                                            ",url=" + url) != std::string::npos;
    })) << c.how;
    CloseHost(dlg);
  }
}

TEST(BrowserControl, HiddenControlHidesItsView) {
  auto dlg = OpenHost(WritePage("control-hide.html", Page("隐藏")));
  ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "隐藏"; }));
  GtkWidget* view = dlg->Browser()->GetWidget();
  EXPECT_TRUE(gtk_widget_get_visible(view));
  // The view's visibility follows SetVisible at once, without running the loop.
  dlg->control->SetVisible(false);
  EXPECT_FALSE(gtk_widget_get_visible(view));
  dlg->control->SetVisible(true);
  EXPECT_TRUE(gtk_widget_get_visible(view));
  CloseHost(dlg);
}

TEST(BrowserControl, CloseAllBrowserEndsTheBrowserFromTheLoop) {
  auto dlg = OpenHost(WritePage("control-closeall.html", Page("全部关闭")));
  ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "全部关闭"; }));
  // The browser is still there right after the call and only disappears once the loop runs.
  dlg->control->CloseAllBrowser();
  EXPECT_TRUE(dlg->Browser()) << "closing is asynchronous";
  ASSERT_TRUE(RunUntil([&] { return !dlg->Browser(); }));
  EXPECT_EQ(web::OpenBrowserCount(), 0u);
  dlg->control->LoadURL("file:///nothing.html");  // waits for a browser that never comes
  CloseHost(dlg);
}

TEST(BrowserControl, RightClickShowsNoMenu) {
  auto dlg = OpenHost(WritePage("control-menu.html", Page("菜单")));
  ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "菜单"; }));
  // Gives the view time after the title appears and before the synthetic click.
  RunFor(200);
  // The middle of the view on the screen.
  GtkWidget* view = dlg->Browser()->GetWidget();
  GtkAllocation a;
  gtk_widget_get_allocation(view, &a);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(view), &ox, &oy);
  Display* d = gdk_x11_get_default_xdisplay();
  // Points at the view's screen centre: the GdkWindow origin plus the allocation's centre. For
  // example, origin (100,50) with x=0, y=40, 640×440 gives (420,310). Button 3 is pressed and
  // released, and XFlush sends the events at once.
  XTestFakeMotionEvent(d, -1, ox + a.x + a.width / 2, oy + a.y + a.height / 2, 0);
  XTestFakeButtonEvent(d, 3, True, 0);
  XTestFakeButtonEvent(d, 3, False, 0);
  XFlush(d);
  // Any mapped popup-type toplevel counts as a shown menu. The test passes only if RunUntil times
  // out after 1000 ms without finding one.
  auto popupShown = [] {
    bool shown = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it; it = it->next)
      if (gtk_window_get_window_type(GTK_WINDOW(it->data)) == GTK_WINDOW_POPUP &&
          gtk_widget_get_mapped(GTK_WIDGET(it->data)))
        shown = true;
    g_list_free(all);
    return shown;
  };
  EXPECT_FALSE(RunUntil(popupShown, 1000));
  CloseHost(dlg);
}

TEST(BrowserControl, DevToolsOpenInTheirOwnWindow) {
  auto dlg = OpenHost(WritePage("control-devtools.html", Page("工具")));
  ASSERT_TRUE(RunUntil([&] { return dlg->Title() == "工具"; }));
  dlg->control->ShowDevTools();
  // Scans every toplevel for the title "cef_devtools" and returns the last match, or null when the
  // tools are closed.
  auto devtools = [] {
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* it = all; it; it = it->next) {
      const char* title = gtk_window_get_title(GTK_WINDOW(it->data));
      if (title && std::string(title) == "cef_devtools") found = GTK_WIDGET(it->data);
    }
    g_list_free(all);
    return found;
  };
  ASSERT_TRUE(RunUntil([&] { return devtools() != nullptr; }));
  int w = 0, h = 0;
  // The tools window's default size must be 1024×768.
  gtk_window_get_default_size(GTK_WINDOW(devtools()), &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  dlg->control->CloseDevTools();
  EXPECT_TRUE(RunUntil([&] { return devtools() == nullptr; }));
  CloseHost(dlg);
}

TEST(BrowserControl, WindowGoneBeforeTheBrowserLeavesNothing) {
  auto dlg = OpenHost(WritePage("control-gone.html", Page("无")));
  ASSERT_TRUE(dlg);
  CloseHost(dlg);  // the creation task is still queued
  // Gives a still-queued creation task time to run after its window is gone. It must not leave a
  // browser open.
  RunFor(300);
  EXPECT_EQ(web::OpenBrowserCount(), 0u);

  // A control made with no window never gets a browser, even after LoadURL.
  cef::CefNativeControl loose(nullptr);  // never joined a window
  loose.LoadURL("file:///nothing.html");
  EXPECT_FALSE(loose.GetBrowser());
}

}  // namespace
