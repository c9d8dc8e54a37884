// X11 access for the journeys through xdotool, xprop and ImageMagick's import: the
// same tools a person would use to script a desktop, so nothing here runs inside the
// client's process.
#include "e2e/desktop.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// xdotool matches names by regular expression: the query's texts are matched whole.
std::string ExactPattern(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return "^" + std::regex_replace(text, special, R"(\$&)") + "$";
}

}  // namespace

std::string ShellQuote(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<WindowRef> FindWindows(const WindowQuery& q) {
  // xdotool takes one pattern: search by the most telling field, compare the others here.
  std::string cmd = "xdotool search --all";
  if (q.onlyVisible) cmd += " --onlyvisible";
  if (q.pid > 0) cmd += " --pid " + std::to_string(q.pid);
  if (!q.instance.empty()) cmd += " --classname " + ShellQuote(ExactPattern(q.instance));
  else if (!q.wmClass.empty()) cmd += " --class " + ShellQuote(ExactPattern(q.wmClass));
  else if (!q.title.empty()) cmd += " --name " + ShellQuote(ExactPattern(q.title));
  else cmd += " --name ''";
  std::vector<WindowRef> found;
  std::istringstream in(RunCommand(cmd));
  for (unsigned long id; in >> id;) {
    const WindowRef w{id};
    std::string instance, wmClass;
    if ((!q.instance.empty() || !q.wmClass.empty()) && !WindowClass(w, instance, wmClass)) continue;
    if (!q.instance.empty() && instance != q.instance) continue;
    if (!q.wmClass.empty() && wmClass != q.wmClass) continue;
    if (!q.title.empty() && WindowTitle(w) != q.title) continue;
    found.push_back(w);
  }
  return found;
}

std::string WindowTitle(WindowRef window) {
  std::string title = RunCommand("xdotool getwindowname " + std::to_string(window.id));
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

WindowRef WaitForWindow(const WindowQuery& query, std::chrono::milliseconds timeout,
                        const std::function<bool()>& alive) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<WindowRef> found = FindWindows(query);
    if (!found.empty()) return found.front();
    if (std::chrono::steady_clock::now() > end || (alive && !alive())) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool WaitForNoWindow(const WindowQuery& query, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!FindWindows(query).empty()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool WindowClass(WindowRef window, std::string& instance, std::string& wmClass) {
  // WM_CLASS(STRING) = "loginDlgClass", "qalm"
  const std::string out = RunCommand("xprop -id " + std::to_string(window.id) + " WM_CLASS");
  static const std::regex pattern("\"([^\"]*)\", \"([^\"]*)\"");
  std::smatch m;
  if (!std::regex_search(out, m, pattern)) return false;
  instance = m[1];
  wmClass = m[2];
  return true;
}

Geometry WindowGeometry(WindowRef window) {
  Geometry g;
  std::istringstream in(RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window.id)));
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    else if (key == "Y") g.y = value;
    else if (key == "WIDTH") g.width = value;
    else if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void Click(WindowRef window, int x, int y) {
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click 1");
}

void DoubleClick(WindowRef window, int x, int y) {
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click --repeat 2 --delay 80 1");
}

void MoveTo(WindowRef window, int x, int y) {
  RunCommand("xdotool mousemove --sync --window " + std::to_string(window.id) + " " + std::to_string(x) + " " +
             std::to_string(y));
}

void TypeText(const std::string& text) { RunCommand("xdotool type --delay 30 -- " + ShellQuote(text)); }

void PressKey(const std::string& keys) { RunCommand("xdotool key -- " + ShellQuote(keys)); }

bool Screenshot(const std::string& pngPath) {
  int status = -1;
  RunCommand("import -window root " + ShellQuote(pngPath), &status);
  return status == 0;
}

std::string WindowPixels(WindowRef window, int x, int y, int width, int height) {
  // Read from the root window: what is on the screen there, whichever window draws it.
  const Geometry g = WindowGeometry(window);
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(g.x + x) +
                           "+" + std::to_string(g.y + y);
  int status = -1;
  std::string pixels = RunCommand("import -window root -crop " + crop + " -depth 8 rgb:-", &status);
  if (status != 0 || pixels.size() != static_cast<size_t>(width) * height * 3) pixels.clear();
  return pixels;
}

std::string WindowPixels(WindowRef window) {
  const Geometry g = WindowGeometry(window);
  return WindowPixels(window, 0, 0, g.width, g.height);
}

bool SettledScreenshot(const std::string& pngPath) {
  const std::string next = pngPath + ".next.png";
  if (!Screenshot(pngPath)) return false;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::string last = read(pngPath);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!Screenshot(next)) break;
    std::string now = read(next);
    std::rename(next.c_str(), pngPath.c_str());
    if (now == last) break;
    last = std::move(now);
  }
  std::remove(next.c_str());
  return true;
}

}  // namespace e2e
