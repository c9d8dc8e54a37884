// Runs qalm-demo-server as a child process. The port is read from the server's first
// stdout line; the rest of its output is left in the pipe's far end and discarded.
#include "support/demo_server.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Reads one line from fd, giving up after timeoutMs.
bool ReadLine(int fd, std::string& line, int timeoutMs) {
  // One deadline covers the whole line, so each poll waits only for the time still left. The
  // newline itself is not stored, and characters read before a timeout stay in line.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char c;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    // Reads one byte at a time so nothing past the newline is taken from the pipe; n of 0 means
    // every write end is closed, for example because the child exited before finishing the line.
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

}  // namespace

DemoServer::DemoServer(std::vector<std::string> extraArgs) : extraArgs_(std::move(extraArgs)) {}

DemoServer::~DemoServer() { Stop(); }

std::string DemoServer::AssetsDir() const { return std::string(QALM_BINARY_DIR) + "/server/assets"; }

bool DemoServer::Start() {
  // Calling Start while a child is running does nothing and reports success.
  if (pid_ > 0) return true;
  std::string tmpl = (std::filesystem::temp_directory_path() / "qalm-demo-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so tmpl then names the folder it created.
  if (mkdtemp(tmpl.data()) == nullptr) return false;
  dataDir_ = tmpl;

  const std::string exe = std::string(QALM_BINARY_DIR) + "/server/qalm-demo-server";
  // Port 0 asks the server to choose a free port; the one it chose comes back in its first stdout
  // line.
  std::vector<std::string> args = {exe, "--data", dataDir_, "--assets", AssetsDir(), "--port", "0"};
  bool admin = true;
  for (const auto& a : extraArgs_) {
    // "--no-admin" is consumed here and never reaches the server; every other extra argument
    // follows the fixed ones in order.
    if (a == "--no-admin") admin = false;
    else args.push_back(a);
  }
  if (admin) args.push_back("--admin");
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until execv has run.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 makes a stdout copy without
  // that flag, so only stdout stays connected to the pipe.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails; _exit skips atexit handlers and the stdio buffers the child
    // inherited through fork.
    _exit(127);
  }
  // The parent drops its write end so that a child that dies makes read return 0 instead of
  // waiting out the whole timeout.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return false;
  }
  std::string line;
  const bool ok = ReadLine(out[0], line, 20000);
  close(out[0]);
  const std::string prefix = "listening ";
  // rfind(prefix, 0) is a starts-with test; Stop also ends the child and removes the new data
  // folder.
  if (!ok || line.rfind(prefix, 0) != 0) {
    Stop();
    return false;
  }
  baseUrl_ = line.substr(prefix.size());
  // The port is the number after the last colon, e.g. a line ending in ":43210" gives 43210; atoi
  // yields 0 when no digits follow.
  port_ = std::atoi(baseUrl_.substr(baseUrl_.rfind(':') + 1).c_str());
  return port_ > 0;
}

void DemoServer::Stop() {
  if (pid_ > 0) {
    // SIGTERM first, then up to 100 checks 50 ms apart (about 5 s) before SIGKILL.
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A child already reaped in the loop makes waitpid return -1 rather than 0, so it is not
    // signalled again; the blocking waitpid after SIGKILL reaps a killed child.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (!dataDir_.empty()) {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing, which matters because the
    // destructor calls Stop.
    std::filesystem::remove_all(dataDir_, ec);
    dataDir_.clear();
  }
}

std::string DemoServer::SignedUrl(const std::string& path) {
  // The whole path is escaped as one query value, so "/files/a.pdf" travels as "%2Ffiles%2Fa.pdf".
  char* escaped = curl_easy_escape(nullptr, path.c_str(), static_cast<int>(path.size()));
  if (escaped == nullptr) return {};
  const std::string query = escaped;
  curl_free(escaped);
  return Admin("/admin/sign?path=" + query);
}

std::string DemoServer::Admin(const std::string& pathAndQuery) {
  std::string body;
  CURL* h = curl_easy_init();
  if (h == nullptr) return body;
  const std::string url = baseUrl_ + pathAndQuery;
  const std::string ca = CaFile();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  // Keeps libcurl from using signals.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  // Only a transfer failure empties the body; an HTTP error status still returns whatever body the
  // server sent.
  if (curl_easy_perform(h) != CURLE_OK) body.clear();
  curl_easy_cleanup(h);
  return body;
}
