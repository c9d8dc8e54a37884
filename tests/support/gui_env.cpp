// The one GUI test environment: GTK on X11 with a private runtime folder.
#include "support/gui_env.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/window.h"

namespace guitest {
namespace {

bool gReady = false;
std::string gRuntime;

}  // namespace

bool StartGui() {
  static const bool started = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qalm-gui-test-XXXXXX").string();
    if (mkdtemp(tmpl.data())) {
      gRuntime = tmpl;
      setenv("XDG_RUNTIME_DIR", gRuntime.c_str(), 1);
      // GTK's own services (dconf, at-spi) leave files there too.
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gRuntime, ec);
      });
    }
    int argc = 0;
    char** argv = nullptr;
    gReady = win::InitGui(&argc, &argv);
    return gReady;
  }();
  return started;
}

bool GuiReady() { return gReady; }

}  // namespace guitest
