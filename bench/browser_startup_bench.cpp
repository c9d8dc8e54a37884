// Start-up of the browser control beside a bare WebKitWebView in the same process:
// the time from the control's Init (its window's creation) to message 1037 (browser
// created) and to the first 1039 (page loaded), and from creating a bare view to its
// first finished load of the same local page. Prints medians and their ratio.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_messages.h"
#include "browser/cef_native_control.h"
#include "browser/client_app_browser.h"
#include "dui/window_impl_base.h"
#include "web/context.h"
#include "win/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns b minus a in milliseconds. A stamp still at the epoch (never set) gives a large negative
// value, and MeasureControl then reports failure so main never uses that number.
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Pumps the default GLib context without blocking until done() holds, and returns false once
// timeoutMs (20 s by default) has passed. done() is checked first, so a condition that already
// holds returns at once.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > end) return false;
    // FALSE makes the iteration non-blocking; when nothing was dispatched, the 200 µs sleep keeps
    // the loop from spinning a core.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
  }
  return true;
}

// A dialog whose skin holds a single CefControl named "b". Every skin class name goes to
// cef::CreateBrowserControl with this window's handle. The two time stamps are filled from the
// custom messages.
class HostDlg : public dui::WindowImplBase {
 public:
  std::string GetWindowClassName() const override { return "browserBenchDlgClass"; }
  std::string GetSkinFile() override { return R"(<Window size="800,600"><VerticalLayout><CefControl name="b"/></VerticalLayout></Window>)"; }
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override {
    return cef::CreateBrowserControl(className, GetHWND());
  }
  win::LRESULT HandleCustomMessage(win::UINT msg, win::WPARAM w, win::LPARAM l, bool& handled) override {
    // A zero time since epoch means "not yet", so only the first message of each kind is stamped
    // and later ones leave it alone.
    if (msg == cef::WM_MAINDLG_BROWSER_ID && created.time_since_epoch().count() == 0) created = Clock::now();
    if (msg == cef::WM_BROWSER_LOAD_END && loaded.time_since_epoch().count() == 0) loaded = Clock::now();
    // Forwarding to the base keeps the window's normal handling of the same messages.
    return WindowImplBase::HandleCustomMessage(msg, w, l, handled);
  }
  Clock::time_point created{}, loaded{};
};

struct ControlRun {
  double toCreated, toLoaded;
};

bool MeasureControl(const std::string& url, ControlRun& out) {
  auto dlg = std::make_unique<HostDlg>();
  // t0 is taken before Create so that the window's creation is part of both intervals.
  const auto t0 = Clock::now();
  if (!dlg->Create(nullptr, "bench", win::WS_POPUP, 0, 0, 0, 800, 600)) return false;
  // The cast gives null when no control is named "b" or it is another type; that run then fails.
  auto* control = dynamic_cast<cef::CefNativeControl*>(dlg->GetPaintManager().FindControl("b"));
  if (!control) return false;
  dlg->ShowWindow(true, false);
  control->LoadURL(url);
  // Only the load end is waited for; the creation stamp is checked after teardown.
  const bool ok = RunUntil([&] { return dlg->loaded.time_since_epoch().count() != 0; });
  // Both intervals are written even on timeout; the return value tells main whether to trust them.
  out = {Ms(t0, dlg->created), Ms(t0, dlg->loaded)};
  win::DestroyWindow(dlg->GetHWND());
  // A condition that never holds just pumps events for 100 ms, so the destroyed window's teardown
  // runs before the next measurement starts.
  RunUntil([] { return false; }, 100);
  return ok && dlg->created.time_since_epoch().count() != 0;
}

bool MeasureBare(const std::string& url, double& out) {
  const auto t0 = Clock::now();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  // The bare view uses the same web context and settings factory as the app, so both sides load
  // under the same conditions.
  WebKitSettings* settings = web::NewViewSettings();
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web::GetWebContext(), "settings", settings, nullptr));
  // The view keeps its own reference through the "settings" property, so this one can be released.
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  bool finished = false;
  // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK. d is
  // &finished, which outlives the handler because the window is destroyed before return.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer d) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
                   }),
                   &finished);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  const bool ok = RunUntil([&] { return finished; });
  out = Ms(t0, Clock::now());
  gtk_widget_destroy(window);
  RunUntil([] { return false; }, 100);
  return ok;
}

// Takes a copy, so the caller's order is kept. For even sizes it picks the upper middle: 4 values
// give index 2, the third smallest. Empty gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // g_mkdtemp rewrites the XXXXXX in place, hence a writable array rather than a literal.
  char tmpl[] = "/tmp/qalm-browser-bench-XXXXXX";
  const std::string dir = std::string(g_mkdtemp(tmpl)) + "/";
  // Pointing the cache into the fresh directory makes every run start cold-cached and leaves
  // nothing behind after cleanup.
  g_setenv("XDG_CACHE_HOME", (dir + "cache").c_str(), TRUE);
  // FALSE keeps a value the caller already exported; the build's default is used only when none is
  // set.
  g_setenv("QALM_WEBEXT_DIR", QALM_WEBEXT_DIR, FALSE);
  if (!win::InitGui(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  cef::ClientAppBrowser app;
  if (!cef::StartBrowserFramework(&app)) return 1;
  const std::string page = dir + "page.html";
  std::ofstream(page) << "<!doctype html><html><head><meta charset='utf-8'><title>题库</title></head><body>"
                         "<h1>每日一练</h1><script>app.call('mouseMove', '{}', function(){});</script></body></html>";
  const std::string url = "file://" + page;

  double warm = 0;
  MeasureBare(url, warm);  // the first web process start is paid once, by nobody measured
  const int rounds = 15;
  std::vector<double> created, loaded, bare;
  for (int i = 0; i < rounds; ++i) {
    ControlRun c{};
    double b = 0;
    // Control and bare runs alternate within each round, so machine drift hits both alike. Any
    // failure ends the whole benchmark with exit 1.
    if (!MeasureControl(url, c) || !MeasureBare(url, b)) {
      std::fprintf(stderr, "round %d failed\n", i);
      return 1;
    }
    created.push_back(c.toCreated);
    loaded.push_back(c.toLoaded);
    bare.push_back(b);
  }
  // With 15 rounds each median is element 7 after sorting, the eighth smallest.
  const double mc = Median(created), ml = Median(loaded), mb = Median(bare);
  std::printf("browser control, Init to 1037 (created):  %8.1f ms (median of %d)\n", mc, rounds);
  std::printf("browser control, Init to first 1039:       %8.1f ms\n", ml);
  std::printf("bare WebKitWebView, create to load end:    %8.1f ms\n", mb);
  // Compares load end against the bare view, not creation; a zero bare median prints 0 instead of
  // dividing.
  std::printf("ratio control / bare (target <= 1.2):      %8.2f\n", mb > 0 ? ml / mb : 0.0);
  cef::StopBrowserFramework();
  const std::string cmd = "rm -rf '" + dir + "'";
  // The exit status is deliberately ignored; the path is single-quoted for the shell.
  [[maybe_unused]] const int rc = std::system(cmd.c_str());
  return 0;
}
