// The fixture of a student's journey: a demo school on a free port, a private home,
// the real client started against both, one screenshot per step under the build
// folder, and everything stopped at the end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "e2e/client.h"
#include "e2e/day_log.h"
#include "e2e/desktop.h"
#include "e2e/sandbox.h"
#include "e2e/tray_host.h"
#include "support/demo_server.h"

namespace e2e {

using namespace std::chrono_literals;

// The title every window of the program carries, and the X11 class they share.
inline constexpr const char* kProductTitle = "岚禾网校";
inline constexpr const char* kProgramClass = "qalm";
inline constexpr const char* kStartLine = "*************_tWinMain start*************";
inline constexpr const char* kEndLine = "*************_tWinMain end*************";

// The folder the client writes its day log to, as it chooses it: beside the
// executable when that folder is writable, else under the state folder.
std::string LogFolderFor(const std::string& programFolder, const Sandbox& home);

// Screenshots of a journey: <build>/e2e-screenshots/<journey>/<nn>-<step>.png.
std::string ScreenshotFolder(const std::string& journey);

class Journey : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  DemoServer& School() { return *school_; }
  Sandbox& Home() { return *home_; }
  // The settings that point the client at the school (hosts and its CA).
  std::map<std::string, std::string> SchoolSettings() const;

  // A notification area for the clients started after this call (their session bus
  // is the tray's private one); null when it could not be started.
  TrayHost* StartTray();
  TrayHost* Tray() { return tray_.get(); }

  // The second pass of the journeys: every API call 2 s late, one connection dropped
  // per kind of download (handout, lesson media), one 500 on the class request.
  void ArmSchoolFaults();

  // Starts qalm (the build's, or an installed one) with the private home and the
  // school's settings; the previous client must have ended. programFolder is where
  // the executable itself lies when exe is a launcher (its day log is found from there).
  Client& StartQalm(const std::string& exe = BuildExecutable(), const std::string& programFolder = {});
  Client& Qalm() { return *client_; }
  // The day log, from where it stood when the current client started.
  DayLog Log() const { return DayLog(LogFolderFor(program_, *home_), logPath_, logOffset_); }
  // Waits for a line of the client's main thread.
  bool WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout = 60s);
  // Waits for a window of the client by its class name (WM_CLASS instance).
  WindowRef WaitForWindow(const std::string& className, std::chrono::milliseconds timeout = 60s);
  WindowQuery ClientWindow(const std::string& className) const;

  // The login form of a fresh start, checked to be the program's own window (WM_CLASS
  // and size); empty when it did not appear.
  WindowRef WaitForLoginForm();
  // The start-up lines of the day log, in their order, up to the login window.
  void ExpectStartupLines();

  // After a login: the login windows hide and the main window appears; false when the
  // client ended or the time ran out first.
  bool WaitForMainWindow(std::chrono::milliseconds timeout = 60s);

  // Saves a screenshot of the step; steps are numbered in the order taken.
  void Step(const std::string& name);

  // Stops the client with SIGTERM and checks that it ran its teardown: exit code 0 and
  // the day log's end line as its last main-thread line.
  void ExpectCleanEnd();

 private:
  std::unique_ptr<DemoServer> school_;
  std::unique_ptr<Sandbox> home_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<TrayHost> tray_;
  std::string program_;
  std::string logPath_;
  size_t logOffset_ = 0;
  std::string journey_;
  int step_ = 0;
};

}  // namespace e2e
