// The environment of the download window tests: a private runtime folder (windows of
// other programs on this machine stay out of FindWindow), the demo school's CA
// trusted, the display and the built skins, and the worker pool the downloads run on.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "dui/paint_manager.h"
#include "storage/thread_pool.h"
#include "win/window.h"

namespace dlwintest {

class DownloadWindowsGuiEnvironment : public ::testing::Environment {
 public:
  // privateRuntime false keeps the runtime folder the program was started with (a
  // child run of a test program shares its parent's).
  DownloadWindowsGuiEnvironment(std::string programName, bool privateRuntime)
      : programName_(std::move(programName)), privateRuntime_(privateRuntime) {}

  void SetUp() override {
    if (privateRuntime_) {
      std::string runtime = (std::filesystem::temp_directory_path() / "qalm-dlwin-run-XXXXXX").string();
      ASSERT_NE(mkdtemp(runtime.data()), nullptr);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    setenv("QALM_CA_FILE", QALM_BINARY_DIR "/server/assets/ca.pem", 1);
    char* args[] = {programName_.data(), nullptr};
    char** argv = args;
    int argc = 1;
    ASSERT_TRUE(win::InitGui(&argc, &argv)) << "no X display";
    dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
    ThreadPool::CreateMyThreadPool();
  }
  void TearDown() override { ThreadPool::StopAll(); }

 private:
  std::string programName_;
  bool privateRuntime_;
};

}  // namespace dlwintest
