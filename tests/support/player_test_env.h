// The set-up of the player tests: the program's demo school, the settings pointed at
// it, no audio output, and the process log in a file of its own.
#pragma once

#include <stdlib.h>

#include <string>

#include "shell/log.h"
#include "support/temp_dir.h"
#include "support/vod_test_env.h"

namespace vodtest {

// Settings are read once per process: the school's CA and address (the video service
// is the configured school's, whatever endpoint the application file names) are set
// before any request. Returns the path of the process log; empty on failure.
inline std::string StartPlayerTestEnvironment() {
  if (Server().BaseUrl().empty()) return {};
  setenv("QALM_CA_FILE", Server().CaFile().c_str(), 1);
  setenv("QALM_API_HOST", Server().BaseUrl().c_str(), 1);
  setenv("QALM_VOD_AO", "null", 1);
  static TempDir logDir;
  const std::string path = logDir.path() + "/player.txt";
  return OpenLogFile(path) ? path : std::string();
}

}  // namespace vodtest
