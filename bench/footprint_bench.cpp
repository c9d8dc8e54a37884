// Footprint of qalm at its main window with the question bank page loaded, beside a
// bare WebKitWebView (footprint_peer) showing the same page of the same demo school:
// resident memory of each program with all its processes (RSS and PSS from /proc),
// their ratio, where qalm's memory lies, and the time from the login click to the
// course page painted. qalm is driven from outside as a user would drive it.
//
//   footprint_bench [runs]      (needs a display; scripts/with-display gives one)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/client.h"
#include "e2e/desktop.h"
#include "e2e/login_screen.h"
#include "e2e/sandbox.h"
#include "support/demo_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kAccount = "zhangsan";
constexpr const char* kPassword = "Xuexi2026";
// The question bank tab in the main window's title bar (skin/main_dlg.xml: inset 20,
// icon 40, name 112, gap 24, the course tab 100, then this tab 100 wide; bar 75 high).
constexpr int kQuestionTabX = 346, kQuestionTabY = 38;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// ---- Processes and their memory --------------------------------------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Comm(pid_t pid) {
  std::string c = ReadFile("/proc/" + std::to_string(pid) + "/comm");
  while (!c.empty() && c.back() == '\n') c.pop_back();
  return c;
}

// The process and every descendant of it.
std::vector<pid_t> ProcessTree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      const std::string stat = ReadFile(std::string("/proc/") + e->d_name + "/stat");
      const size_t close = stat.rfind(')');  // the name may hold spaces and parentheses
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      children.emplace(ppid, pid);
    }
    closedir(d);
  }
  std::vector<pid_t> tree{root};
  for (size_t i = 0; i < tree.size(); ++i) {
    auto [from, to] = children.equal_range(tree[i]);
    for (auto it = from; it != to; ++it) tree.push_back(it->second);
  }
  return tree;
}

struct Memory {
  long rssKb = 0, pssKb = 0, pssAnonKb = 0, pssFileKb = 0;
  Memory& operator+=(const Memory& o) {
    rssKb += o.rssKb;
    pssKb += o.pssKb;
    pssAnonKb += o.pssAnonKb;
    pssFileKb += o.pssFileKb;
    return *this;
  }
};

long Field(const std::string& line, const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  return line.compare(0, n, name) == 0 ? std::atol(line.c_str() + n) : -1;
}

Memory Rollup(pid_t pid) {
  Memory m;
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(in, line);) {
    long v;
    if ((v = Field(line, "Rss:")) >= 0) m.rssKb = v;
    else if ((v = Field(line, "Pss:")) >= 0) m.pssKb = v;
    else if ((v = Field(line, "Pss_Anon:")) >= 0) m.pssAnonKb = v;
    else if ((v = Field(line, "Pss_File:")) >= 0) m.pssFileKb = v;
  }
  return m;
}

struct Sample {
  std::vector<std::pair<std::string, Memory>> processes;  // by process name
  Memory total;
};

Sample Measure(pid_t root) {
  Sample s;
  for (pid_t pid : ProcessTree(root)) {
    const Memory m = Rollup(pid);
    if (m.rssKb == 0 && m.pssKb == 0) continue;  // gone, or a kernel thread
    s.processes.emplace_back(Comm(pid), m);
    s.total += m;
  }
  return s;
}

// PSS by mapping over the whole tree: "<process>: <file>" or "<process>: [heap]" etc.;
// anonymous mappings are summed as "[anon]".
std::vector<std::pair<std::string, long>> BiggestMappings(pid_t root, size_t count) {
  std::map<std::string, long> byName;
  for (pid_t pid : ProcessTree(root)) {
    const std::string comm = Comm(pid);
    std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps"));
    std::string current;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17 &&
          line.find(':') > line.find(' ')) {
        // "start-end perms offset dev inode [name]"
        std::istringstream head(line);
        std::string range, perms, offset, dev, inode, name;
        head >> range >> perms >> offset >> dev >> inode;
        std::getline(head, name);
        name.erase(0, name.find_first_not_of(' '));
        current = comm + ": " + (name.empty() ? "[anon]" : name);
        continue;
      }
      const long v = Field(line, "Pss:");
      if (v > 0) byName[current] += v;
    }
  }
  std::vector<std::pair<std::string, long>> sorted(byName.begin(), byName.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (sorted.size() > count) sorted.resize(count);
  return sorted;
}

// Samples until the tree's PSS holds within 1 % over a second (pages and caches settle
// after the load), up to 15 s; the last sample.
Sample SettledSample(pid_t root) {
  Sample last = Measure(root);
  const auto end = Clock::now() + 15s;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(1s);
    Sample now = Measure(root);
    const long diff = std::labs(now.total.pssKb - last.total.pssKb);
    last = std::move(now);
    if (diff * 100 <= last.total.pssKb) break;
  }
  return last;
}

// ---- The screen -------------------------------------------------------------------

class Viewer {
 public:
  Viewer() : dpy_(XOpenDisplay(nullptr)) {}
  ~Viewer() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool Ok() const { return dpy_ != nullptr; }

  // What the screen shows in the window's rectangle, as a hash; 0 when not readable.
  // colours: how many distinct colours it holds (whether anything is painted there).
  size_t Shown(e2e::WindowRef w, size_t* colours) {
    const e2e::Geometry g = e2e::WindowGeometry(w);
    if (g.width <= 0 || g.height <= 0) return 0;
    XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), g.x, g.y, static_cast<unsigned>(g.width),
                            static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
    if (!img) return 0;
    size_t hash = 1469598103934665603ull;
    std::set<unsigned long> seen;
    for (int yy = 0; yy < g.height; yy += 2)
      for (int xx = 0; xx < g.width; xx += 2) {
        const unsigned long p = XGetPixel(img, xx, yy);
        hash = (hash ^ p) * 1099511628211ull;
        if (colours && seen.size() < 4096) seen.insert(p);
      }
    XDestroyImage(img);
    if (colours) *colours = seen.size();
    return hash;
  }

  // Waits until the window's picture has not changed for `still`; false after timeout.
  bool WaitSettled(e2e::WindowRef w, std::chrono::milliseconds still, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    size_t last = Shown(w, nullptr);
    auto since = Clock::now();
    while (Clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      const size_t now = Shown(w, nullptr);
      if (now != last) {
        last = now;
        since = Clock::now();
      } else if (Clock::now() - since >= still) {
        return true;
      }
    }
    return false;
  }

 private:
  Display* dpy_;
};

// The folder of this executable: the peer lies beside it, screenshots go there.
std::string OwnFolder() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "./";
  self[n] = 0;
  const std::string path = self;
  return path.substr(0, path.rfind('/') + 1);
}

// ---- One run of each program --------------------------------------------------------

struct Result {
  bool ok = false;
  double loginToCourseMs = 0;
  Sample memory;
  std::vector<std::pair<std::string, long>> biggest;
};

std::map<std::string, std::string> SchoolSettings(DemoServer& school) {
  return {{"QALM_API_HOST", school.BaseUrl()},
          {"QALM_WEB_HOST", school.BaseUrl()},
          {"QALM_CA_FILE", school.CaFile()}};
}

e2e::WindowQuery QalmWindow(pid_t pid, const char* className) {
  e2e::WindowQuery q;
  q.pid = pid;
  q.instance = className;
  return q;
}

Result RunQalm(DemoServer& school, Viewer& screen, bool detail) {
  Result r;
  e2e::Sandbox home;
  if (!home.Ok()) return r;
  std::map<std::string, std::string> env = home.Environment();
  for (auto& [k, v] : SchoolSettings(school)) env[k] = v;
  e2e::Client qalm(e2e::BuildExecutable(), env);
  if (!qalm.Start()) {
    std::fprintf(stderr, "footprint_bench: cannot start %s\n", e2e::BuildExecutable().c_str());
    return r;
  }
  const pid_t pid = qalm.Pid();
  auto alive = [&] { return qalm.Running(); };
  const e2e::WindowRef form = e2e::WaitForWindow(QalmWindow(pid, e2e::login_form::kClass), 60s, alive);
  if (!form) {
    std::fprintf(stderr, "footprint_bench: no login form\n");
    return r;
  }
  screen.WaitSettled(form, 300ms, 5s);
  e2e::FillPasswordForm(form, kAccount, kPassword, false);

  // The course page is painted when the main window and its course tree are on the
  // screen, their text is drawn and the picture has stopped changing.
  const auto clicked = Clock::now();
  e2e::ClickLogin(form);
  e2e::WindowRef main;
  Clock::time_point painted{};
  size_t lastShown = 0;
  const auto end = clicked + 60s;
  while (Clock::now() < end && qalm.Running()) {
    if (!main) {
      const std::vector<e2e::WindowRef> found = e2e::FindWindows(QalmWindow(pid, "mainDlgClass"));
      if (!found.empty()) main = found.front();
    }
    if (main && !e2e::FindWindows(QalmWindow(pid, "leftTreeDlgClass")).empty()) {
      size_t colours = 0;
      const size_t shown = screen.Shown(main, &colours);
      if (colours > 64 && shown == lastShown) break;  // unchanged since the last look
      if (colours > 64 && shown != lastShown) painted = Clock::now();
      lastShown = shown;
    }
    std::this_thread::sleep_for(20ms);
  }
  if (!main || painted == Clock::time_point{}) {
    e2e::Screenshot(OwnFolder() + "footprint-failed.png");
    std::fprintf(stderr, "footprint_bench: the course page was not painted after the login (%s; the screen is in "
                 "footprint-failed.png beside this program)\n", main ? "main window open" : "no main window");
    return r;
  }
  r.loginToCourseMs = Ms(clicked, painted);

  e2e::Click(main, kQuestionTabX, kQuestionTabY);
  if (!screen.WaitSettled(main, 1500ms, 30s)) std::fprintf(stderr, "footprint_bench: the question bank kept changing\n");
  if (screen.Shown(main, nullptr) == lastShown) {
    e2e::Screenshot(OwnFolder() + "footprint-failed.png");
    std::fprintf(stderr, "footprint_bench: the question bank tab did not open (the screen is in footprint-failed.png)\n");
    return r;
  }
  if (detail) e2e::Screenshot(OwnFolder() + "footprint-qalm.png");
  r.memory = SettledSample(pid);
  if (detail) r.biggest = BiggestMappings(pid, 12);
  r.ok = true;
  qalm.Stop();
  return r;
}


Result RunPeer(DemoServer& school, Viewer& screen, bool detail) {
  Result r;
  e2e::Sandbox home;
  if (!home.Ok()) return r;
  std::map<std::string, std::string> env = home.Environment();
  env["QALM_CA_FILE"] = school.CaFile();
  env["FOOTPRINT_URL"] = school.BaseUrl() + "/Tiku/index/index.html";
  e2e::Client peer(OwnFolder() + "footprint_peer", env);
  if (!peer.Start()) return r;
  e2e::WindowQuery q;
  q.pid = peer.Pid();
  q.title = "loaded";
  const e2e::WindowRef w = e2e::WaitForWindow(q, 60s, [&] { return peer.Running(); });
  if (!w) {
    std::fprintf(stderr, "footprint_bench: the bare view did not load the page\n");
    return r;
  }
  screen.WaitSettled(w, 1500ms, 30s);
  if (detail) e2e::Screenshot(OwnFolder() + "footprint-peer.png");
  r.memory = SettledSample(peer.Pid());
  if (detail) r.biggest = BiggestMappings(peer.Pid(), 5);
  r.ok = true;
  peer.Stop();
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

void PrintTree(const char* name, const Sample& s) {
  std::printf("  %-34s RSS %7.1f MB   PSS %7.1f MB  (anon %6.1f, file %6.1f)\n", name, Mb(s.total.rssKb),
              Mb(s.total.pssKb), Mb(s.total.pssAnonKb), Mb(s.total.pssFileKb));
  for (const auto& [comm, m] : s.processes)
    std::printf("      %-30s RSS %7.1f MB   PSS %7.1f MB\n", comm.c_str(), Mb(m.rssKb), Mb(m.pssKb));
}

void PrintBiggest(const char* title, const std::vector<std::pair<std::string, long>>& biggest) {
  std::printf("  %s\n", title);
  for (const auto& [name, kb] : biggest) std::printf("    %7.1f MB  %s\n", Mb(kb), name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  // Windows of a run may be gone by the time their properties are read.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Viewer screen;
  if (!screen.Ok()) {
    std::fprintf(stderr, "footprint_bench: no display\n");
    return 1;
  }
  DemoServer school;
  if (!school.Start()) {
    std::fprintf(stderr, "footprint_bench: the demo school did not start\n");
    return 1;
  }
  std::vector<double> times, ours, bare;
  Result lastQalm, lastPeer;
  for (int i = 0; i < runs; ++i) {
    const bool detail = i == runs - 1;
    Result q = RunQalm(school, screen, detail);
    Result p = RunPeer(school, screen, detail);
    if (!q.ok || !p.ok) return 1;
    times.push_back(q.loginToCourseMs);
    ours.push_back(static_cast<double>(q.memory.total.pssKb));
    bare.push_back(static_cast<double>(p.memory.total.pssKb));
    lastQalm = std::move(q);
    lastPeer = std::move(p);
  }
  const double ratio = Median(ours) / std::max(1.0, Median(bare));
  std::printf("footprint_bench: %d run(s); the question bank page of the demo school in both\n", runs);
  std::printf("  memory, all processes of each program (last run):\n");
  PrintTree("qalm, main window + question bank", lastQalm.memory);
  PrintTree("bare WebKitWebView, same page", lastPeer.memory);
  std::printf("  PSS median: qalm %.1f MB, bare view %.1f MB\n", Mb(static_cast<long>(Median(ours))),
              Mb(static_cast<long>(Median(bare))));
  std::printf("  ratio (PSS)                          %8.2f (target <= 1.5)\n", ratio);
  std::printf("  ratio (RSS, last run)                %8.2f\n",
              static_cast<double>(lastQalm.memory.total.rssKb) / std::max(1L, lastPeer.memory.total.rssKb));
  // File-backed PSS shrinks as other programs map the same libraries; the private,
  // anonymous part does not, so it is the steadier figure on a busy machine.
  std::printf("  ratio (anonymous PSS, last run)      %8.2f\n",
              static_cast<double>(lastQalm.memory.total.pssAnonKb) / std::max(1L, lastPeer.memory.total.pssAnonKb));
  std::printf("  login click to course page painted   %8.1f ms (median)\n", Median(times));
  PrintBiggest("qalm's biggest consumers (PSS by mapping, all its processes):", lastQalm.biggest);
  PrintBiggest("the bare view's biggest, for comparison:", lastPeer.biggest);
  return 0;
}
