// Internal to the window layer: windows reachable from other processes of the same
// user. A top-level window with a class name listens on a Unix socket named after
// its class and title; another process finds it there and posts to it.
#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win::detail {

// The private socket folder ($XDG_RUNTIME_DIR/qalm/, else /tmp/qalm-<uid>/), created
// with mode 0700 and refused (empty result) unless it is ours and private. Ends in "/".
std::string RemoteSocketDir();
// The socket file name of a class and title ("<class>-<title hash>.sock").
std::string RemoteSocketName(const std::string& className, const std::string& title);

// One request line: "POST <message> <wParam> <lParam>" in decimal, the message an
// application message (WM_USER to 0xBFFF): system messages may carry pointers and
// are never taken from outside. False for anything else.
bool ParsePostRequest(std::string_view line, UINT* message, WPARAM* wParam, LPARAM* lParam);

// Connects to a socket, posts one message and waits (2 s at most) for the answer.
bool SendPostRequest(const std::string& path, UINT message, WPARAM wParam, LPARAM lParam);

// Accepts post requests for one window on the UI thread. Removes its socket when destroyed.
class RemoteListener {
 public:
  // Null when the socket cannot be made, or a live window elsewhere already has it.
  static std::unique_ptr<RemoteListener> Start(HWND hwnd, const std::string& path);
  ~RemoteListener();
  RemoteListener(const RemoteListener&) = delete;
  RemoteListener& operator=(const RemoteListener&) = delete;

  const std::string& Path() const { return path_; }

 private:
  struct Connection;
  RemoteListener(HWND hwnd, std::string path, int fd);
  static gboolean OnAccept(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer connection);
  static gboolean OnTimeout(gpointer connection);
  void Close(Connection* c);

  HWND hwnd_;
  std::string path_;
  int fd_;
  guint source_ = 0;
  unsigned long long inode_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// A handle for a window of another process, or null.
HWND FindRemoteWindow(const std::string& className, const std::string& title);

}  // namespace win::detail
