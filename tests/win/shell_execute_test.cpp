// ShellExecute hands URLs to the desktop's default handler, here a stand-in browser
// registered in a private set of XDG folders, and refuses other operations and schemes.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "win/window.h"

namespace {

class ShellExecuteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    base_ = folder_->path();
    ASSERT_FALSE(base_.empty());
    const std::string data = base_ + "/data", config = base_ + "/config", empty = base_ + "/empty";
    ASSERT_EQ(g_mkdir_with_parents((data + "/applications").c_str(), 0700), 0);
    ASSERT_EQ(g_mkdir_with_parents(config.c_str(), 0700), 0);
    ASSERT_EQ(g_mkdir_with_parents(empty.c_str(), 0700), 0);
    // GIO reads these on its first look-up, so they are set before any.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", empty.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", empty.c_str(), 1);

    const std::string script = base_ + "/browser.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << base_ << "/opened'\n";
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    std::ofstream(data + "/applications/qalm-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" << script << " %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/smb;\n";
    // The stand-in also claims smb: a refusal there is ours, not a missing handler.
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n"
                                              << "x-scheme-handler/http=qalm-test-browser.desktop\n"
                                              << "x-scheme-handler/https=qalm-test-browser.desktop\n"
                                              << "x-scheme-handler/smb=qalm-test-browser.desktop\n";
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  // What the stand-in browser was given so far, once `lines` arrived or after a while.
  static std::string Opened(size_t lines) {
    std::string text;
    for (int i = 0; i < 100; ++i) {
      gchar* content = nullptr;
      if (g_file_get_contents((base_ + "/opened").c_str(), &content, nullptr, nullptr)) {
        text = content;
        g_free(content);
      }
      size_t n = 0;
      for (char c : text) n += c == '\n';
      if (n >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
  }

  static inline TempDir* folder_ = nullptr;
  static std::string base_;
};

std::string ShellExecuteTest::base_;

TEST_F(ShellExecuteTest, OpenHandsTheUrlToTheDefaultBrowserAndRefusesTheRest) {
  const std::string url = "https://127.0.0.1:8443/course.html?id=5&name=x";
  ASSERT_TRUE(win::ShellExecute(nullptr, "open", url));
  EXPECT_EQ(Opened(1), url + "\n");

  EXPECT_FALSE(win::ShellExecute(nullptr, "open", "smb://host/share"));
  EXPECT_FALSE(win::ShellExecute(nullptr, "edit", url));
  EXPECT_FALSE(win::ShellExecute(nullptr, "open", ""));
  EXPECT_FALSE(win::ShellExecute(nullptr, "open", "relative/path.html"));
  ASSERT_TRUE(win::ShellExecute(nullptr, "open", "HTTP://127.0.0.1/"));
  EXPECT_EQ(Opened(2), url + "\nHTTP://127.0.0.1/\n");  // nothing refused slipped in between
}

}  // namespace
