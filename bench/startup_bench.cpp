// Start-up of qalm, from exec to its login windows mapped, beside a minimal GTK program
// that maps one undecorated window, measured in the same run on the same display.
// Prints both medians, the ratio, and where qalm's time went (from its log).
//
//   startup_bench [runs]      (needs a display; scripts/with-display gives one)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/log.h"
#include "support/demo_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// The peer: one undecorated window, mapped, then the GTK loop.
int RunPeer(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), 360, 420);
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}

long WindowPid(Display* dpy, Window w) {
  static Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && n == 1)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Starts argv, waits until it has mapped `windows` top-level windows; milliseconds
// from exec to the last of them, or -1. The process is left running in *child.
double TimeToMapped(Display* dpy, const std::vector<std::string>& args, int windows, pid_t* child) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, True);  // drop older events
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  *child = pid;
  int mapped = 0;
  std::vector<Window> pending;
  const auto deadline = start + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify) pending.push_back(ev.xmap.window);
    }
    // The pid property may be set just after the map: check the ones seen so far.
    for (auto it = pending.begin(); it != pending.end();) {
      long owner = WindowPid(dpy, *it);
      if (owner == pid) {
        ++mapped;
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (mapped >= windows) return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
    usleep(500);
  }
  return -1;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds between qalm's start-up log lines of one run.
void PrintPhases(pid_t pid) {
  std::time_t now = std::time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  std::ifstream in(LogFilePath(QALM_BINARY_DIR "/src/log/", "browserlog", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string raw = ss.str();
  std::string text;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    if (raw[i + 1] == 0) text += raw[i];  // the ASCII lines are enough here
  const std::string tag = "][" + std::to_string(pid) + "]:";
  std::istringstream lines(text);
  double prev = -1;
  std::string prevName;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(tag);
    if (at == std::string::npos || line.size() < 23) continue;
    // "YYYY/MM/DD HH:MM:SS:mmm"
    const double ms = std::atoi(line.substr(11, 2).c_str()) * 3600000.0 + std::atoi(line.substr(14, 2).c_str()) * 60000.0 +
                      std::atoi(line.substr(17, 2).c_str()) * 1000.0 + std::atoi(line.substr(20, 3).c_str());
    std::string name = line.substr(at + tag.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == '*')) name.pop_back();
    name.erase(0, name.find_first_not_of('*'));
    if (prev >= 0) std::printf("    %7.0f ms  %s -> %s\n", ms - prev, prevName.c_str(), name.c_str());
    prev = ms;
    prevName = name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peer") return RunPeer(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // Windows of an earlier run may be gone by the time their properties are read.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "startup_bench: no display\n");
    return 1;
  }
  DemoServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "startup_bench: the demo school did not start\n");
    return 1;
  }
  char tmpl[] = "/tmp/qalm-startup-bench-XXXXXX";
  const std::string home = mkdtemp(tmpl);
  setenv("QALM_API_HOST", server.BaseUrl().c_str(), 1);
  setenv("QALM_WEB_HOST", server.BaseUrl().c_str(), 1);
  setenv("QALM_CA_FILE", server.CaFile().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);

  const std::string qalm = QALM_BINARY_DIR "/src/qalm";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;

  std::vector<double> ours, peer;
  pid_t last = -1;
  for (int i = 0; i < runs; ++i) {
    pid_t child = -1;
    // The background, the centre panel, the form and the title shadow.
    const double q = TimeToMapped(dpy, {qalm}, 4, &child);
    Stop(child);
    last = child;
    const double p = TimeToMapped(dpy, {self, "--peer"}, 1, &child);
    Stop(child);
    if (q < 0 || p < 0) {
      std::fprintf(stderr, "startup_bench: a run did not map its windows\n");
      return 1;
    }
    ours.push_back(q);
    peer.push_back(p);
  }
  const double q = Median(ours), p = Median(peer);
  std::printf("startup_bench: %d runs, medians\n", runs);
  std::printf("  qalm, exec to login windows mapped   %8.1f ms\n", q);
  std::printf("  GTK program, exec to window mapped   %8.1f ms\n", p);
  std::printf("  ratio                                %8.2f (target <= 2)\n", q / p);
  std::printf("  where qalm's time went (last run, from its log):\n");
  PrintPhases(last);
  const std::string cmd = "rm -rf '" + home + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
  XCloseDisplay(dpy);
  return 0;
}
