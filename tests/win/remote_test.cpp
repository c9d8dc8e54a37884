// Finding and posting to windows of another process through their Unix sockets,
// and what a listener refuses.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "gui_fixture.h"
#include "win/remote_window.h"

namespace {

using namespace wintest;
using namespace win;

// WM_USER + 33 lies in the application range that a listener accepts from another process, so the
// helper may post it, while WM_CLOSE below is refused.
constexpr UINT kActivate = WM_USER + 33;  // what a second start posts to the main window

class RemoteTest : public GuiTest {
 protected:
  // Runs the helper as a separate process with the message and wParam as decimal strings, pumping
  // this loop meanwhile so the window's listener can answer. It returns the exit code: 0 when
  // posted, 2 when no window of that class and title exists, and 1 when the listener refused the
  // message.
  int RunHelper(const std::string& cls, const std::string& title, UINT message, WPARAM wParam = 0) {
    return RunAndPump({QALM_POST_HELPER, cls, title, std::to_string(message), std::to_string(wParam)});
  }

  // Sends raw bytes to a socket from another thread (the loop must run meanwhile).
  std::string Raw(const std::string& path, const std::string& bytes) {
    // Stays empty if connect fails or nothing is read before the receive time-out.
    std::string reply;
    bool done = false;
    // The listener is served by this thread's loop, so the client must run elsewhere; blocking
    // here on recv would leave the request unanswered.
    std::thread client([&] {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      // snprintf cuts a path longer than sun_path instead of writing past it.
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      // A 3 s receive time-out lets an unanswered request (such as an unfinished line) end with an
      // empty reply instead of blocking forever.
      timeval tv{3, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // One recv of at most 15 bytes plus a terminator; "OK\n" and "ERR\n" fit, and a longer
        // reply would be cut.
        char buf[16] = {};
        if (recv(fd, buf, sizeof buf - 1, 0) > 0) reply = buf;
      }
      close(fd);
      done = true;
    });
    // 5000 ms exceeds the 3 s receive time-out, so the loop keeps serving the listener until the
    // client has given up at the latest.
    WaitFor([&] { return done; }, 5000);
    client.join();
    return reply;
  }

  // Directory plus a name derived from class and title, the same pair the window layer uses, so
  // the test checks the exact file the listener binds.
  std::string SocketPath(const std::string& cls, const std::string& title) {
    return detail::RemoteSocketDir() + detail::RemoteSocketName(cls, title);
  }
};

TEST_F(RemoteTest, SecondProcessFindsTheMainWindowAndPostsToIt) {
  Recorder& r = Rec();
  HWND h = Create(r, 0, 0, 100, 100, WS_OVERLAPPEDWINDOW, "mainDlgClass", "岚禾网校");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FindWindow("mainDlgClass", "岚禾网校"), h);  // local windows first

  const std::string path = SocketPath("mainDlgClass", "岚禾网校");
  struct stat st {};
  // The window's creation alone must have put a socket file in place.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  struct stat dirSt {};
  ASSERT_EQ(stat(detail::RemoteSocketDir().c_str(), &dirSt), 0);
  // Mode 0700 on the directory keeps other users from reaching the sockets.
  EXPECT_EQ(dirSt.st_mode & 0777, 0700u);

  EXPECT_EQ(RunHelper("mainDlgClass", "岚禾网校", kActivate, 7), 0);
  ASSERT_TRUE(WaitFor([&] { return r.Count(kActivate) == 1; }));
  EXPECT_EQ(r.Last(kActivate)->wParam, 7u);
  // An empty title matches a window of that class whatever its title.
  EXPECT_EQ(RunHelper("mainDlgClass", "", kActivate), 0);  // any title
  EXPECT_EQ(RunHelper("mainDlgClass", "another title", kActivate), 2);
  EXPECT_EQ(RunHelper("loginDlgClass", "岚禾网校", kActivate), 2);
  // Exit code 1: the window was found but the listener refused a system message.
  EXPECT_EQ(RunHelper("mainDlgClass", "岚禾网校", WM_CLOSE), 1);  // refused
  // Lets the post from the empty-title run arrive before WM_CLOSE is counted.
  WaitFor([&] { return r.Count(kActivate) == 2; });
  EXPECT_EQ(r.Count(WM_CLOSE), 0);

  // A new title moves the socket; destruction removes it.
  SetWindowText(h, "岚禾网校 2");
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_EQ(RunHelper("mainDlgClass", "岚禾网校 2", kActivate), 0);
  DestroyWindow(h);
  EXPECT_NE(stat(SocketPath("mainDlgClass", "岚禾网校 2").c_str(), &st), 0);
  EXPECT_EQ(RunHelper("mainDlgClass", "岚禾网校 2", kActivate), 2);
}

TEST_F(RemoteTest, ListenerAnswersOnlyWellFormedRequests) {
  Recorder& r = Rec();
  HWND h = Create(r, 0, 0, 100, 100, WS_POPUP, "rawDlgClass", "raw");
  ASSERT_NE(h, nullptr);
  const std::string path = SocketPath("rawDlgClass", "raw");
  // Message 1030, wParam 1, lParam -2: a well-formed line ending in a newline gets "OK\n".
  EXPECT_EQ(Raw(path, "POST 1030 1 -2\n"), "OK\n");
  ASSERT_TRUE(WaitFor([&] { return r.Count(1030) == 1; }));
  EXPECT_EQ(r.Last(1030)->lParam, -2);
  EXPECT_EQ(Raw(path, "POST 2 0 0\n"), "ERR\n");  // WM_DESTROY from outside
  // 300 bytes without a newline are refused as over-long.
  EXPECT_EQ(Raw(path, std::string(300, 'x')), "ERR\n");
  // Without a newline the listener keeps waiting; the client's 3 s time-out ends the read with
  // nothing.
  EXPECT_EQ(Raw(path, "POST 1030 0 0"), "");  // never finished: dropped after the time-out
  // Lets any late post reach the window before the counts are checked.
  PumpFor(100);
  EXPECT_EQ(r.Count(WM_DESTROY), 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(r.Count(1030), 1);
}

TEST_F(RemoteTest, SocketLeftByADeadProcessIsTakenOver) {
  const std::string path = SocketPath("staleDlgClass", "stale");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Bound and closed, the socket file remains with no listener behind it.
  close(fd);  // the file stays, nobody listens

  Recorder& r = Rec();
  ASSERT_NE(Create(r, 0, 0, 50, 50, WS_POPUP, "staleDlgClass", "stale"), nullptr);
  // Exit code 0 shows that the new window's listener replaced the stale file.
  EXPECT_EQ(RunHelper("staleDlgClass", "stale", kActivate), 0);
  EXPECT_TRUE(WaitFor([&] { return r.Count(kActivate) == 1; }));
}

}  // namespace
