// Entry point of the client: process kind, day log, single instance, the statistics
// report, crash handler, browser framework, worker pool, toolkit, the login windows,
// the message loop and the teardown in its fixed order.
#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "api/pc_info.h"
#include "browser/client_app_browser.h"
#include "dui/paint_manager.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "shell/process.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "storage/course_db.h"
#include "storage/thread_pool.h"
#include "storage/user_db.h"
#include "vod/service.h"
#include "win/window.h"
#include "windows/login_back_dlg.h"

namespace {

// The statistics report is sent first, as before anything is shown, but on a thread of
// its own: a server that is down or silent must not hold the login window back (a
// student may be offline to watch downloaded lessons). Its result is only logged.
void SendStartupReport() { std::thread(UpPcInfo).detach(); }

// SIGTERM and SIGINT (session end, Ctrl+C in a terminal) close the program the way
// its own close button does, so the teardown still runs in order.
gboolean OnTerminate(gpointer) {
  if (gSpLoginBackDlg && gSpLoginBackDlg->GetHWND()) gSpLoginBackDlg->PostMessage(win::WM_CLOSE);
  else win::PostQuitMessage(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  ProcessType kind = ProcessType::Browser;
  if (!InitProcess(args, kind)) return 0;
  // Web processes are WebKit's own; this executable only ever runs as the main one.
  if (kind != ProcessType::Browser) return 0;

  SendStartupReport();
  InstallCrashDumpFilter();

  // The browser framework runs on GTK: the display comes first.
  if (!win::InitGui(&argc, &argv)) {
    LogError("CefInitialize false code:" + std::to_string(errno));
    return 0;
  }
  cef::ClientAppBrowser app;
  if (!cef::StartBrowserFramework(&app)) {
    LogError("CefInitialize false code:" + std::to_string(errno));
    return 0;
  }
  LogNormal("*************after CefInitialize*************");

  // Online lessons are resolved by the video service of the configured school.
  vod::SetServiceEndpoint(GetSettings().apiHost);

  ThreadPool::CreateMyThreadPool();
  LogNormal("*************after CreateMyThreadPool*************");

  // Every skin resolves against the "skin" folder beside the executable.
  dui::CPaintManagerUI::SetInstancePath(GetExeFolder());
  dui::CPaintManagerUI::SetResourcePath(GetExeFolder() + "skin");

  g_unix_signal_add(SIGTERM, OnTerminate, nullptr);
  g_unix_signal_add(SIGINT, OnTerminate, nullptr);
  if (CreateLoginBackDlg()) dui::CPaintManagerUI::MessageLoop();

  gSpLoginBackDlg.reset();
  cef::StopBrowserFramework();
  ThreadPool::StopAll();
  UserDB::Drop();
  CourseDB::Drop();
  // The download registry lives for the whole process and needs no teardown.
  LogNormal("*************_tWinMain end*************");
  return 0;
}
