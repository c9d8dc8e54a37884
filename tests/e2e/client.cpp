// Start and end of the client process.
#include "e2e/client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace e2e {

// The path is built from QALM_BINARY_DIR, a macro fixed when the tests are built.
std::string BuildExecutable() { return std::string(QALM_BINARY_DIR) + "/src/qalm"; }

Client::Client(std::string exe, std::map<std::string, std::string> env) : exe_(std::move(exe)), env_(std::move(env)) {}

Client::~Client() {
  // Only a child still running is killed; a child already reaped is left alone.
  if (pid_ > 0 && Running()) Kill();
}

bool Client::Start() {
  pid_ = fork();
  if (pid_ < 0) return false;
  // The child inherits the parent's environment, minus QALM_WEBEXT_DIR, with env_ applied on top
  // and overriding existing names.
  if (pid_ == 0) {
    // A build-folder override of the extension folder would hide an install that
    // cannot find its own.
    unsetenv("QALM_WEBEXT_DIR");
    for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
    // argv[0] is the executable path and no other arguments are passed.
    execl(exe_.c_str(), exe_.c_str(), static_cast<char*>(nullptr));
    // _exit skips the parent's atexit handlers and its copied stdio buffers; 127 follows the shell
    // convention for a command that could not be run.
    _exit(127);
  }
  ended_ = false;
  return true;
}

bool Client::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  // WNOHANG returns 0 while the child runs; a -1 error is also treated as still running.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  ended_ = true;
  // A signal death is stored as 128 plus the signal, so SIGTERM gives 143, and values below 128
  // are real exit codes.
  endStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int Client::WaitExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // -1 covers both a timeout and a death by signal.
  return endStatus_ < 128 ? endStatus_ : -1;
}

int Client::Stop(std::chrono::milliseconds timeout) {
  if (!Running()) return endStatus_ < 128 ? endStatus_ : -1;
  kill(pid_, SIGTERM);
  const int code = WaitExit(timeout);
  // If SIGTERM did not end the child in time, SIGKILL follows, and the returned code stays -1.
  if (Running()) Kill();
  return code;
}

void Client::Kill() {
  if (!Running()) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // The blocking waitpid reaps the killed child, so no zombie remains.
  waitpid(pid_, &status, 0);
  ended_ = true;
  endStatus_ = 128 + SIGKILL;
}

}  // namespace e2e
