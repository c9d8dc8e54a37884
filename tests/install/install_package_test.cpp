// The Debian package: built by CPack from the build folder, its library dependencies
// computed by dpkg-shlibdeps, its files those of an install, and the client started
// from the unpacked tree against the demo school.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/journey.h"
#include "install_support.h"

namespace {

using e2e::Journey;
using namespace std::chrono_literals;

class Package : public Journey {};

TEST_F(Package, BuiltWithComputedDependenciesAndStarts) {
  const std::string out_dir = Home().Root() + "/packages";
  std::string out;
  ASSERT_EQ(install_check::Run("cd '" QALM_BINARY_DIR "' && '" QALM_CPACK_COMMAND "' -G DEB -B '" + out_dir + "'", &out), 0)
      << out;
  std::string deb;
  for (const auto& e : std::filesystem::directory_iterator(out_dir))
    if (e.path().extension() == ".deb") deb = e.path().string();
  ASSERT_FALSE(deb.empty()) << out;
  EXPECT_NE(deb.find("qalm_" QALM_VERSION "_"), std::string::npos) << deb;

  // No dependency is written by hand: these come from the libraries the binaries link.
  std::string depends;
  ASSERT_EQ(install_check::Run("dpkg-deb -f '" + deb + "' Depends", &depends), 0) << depends;
  for (const char* lib : {"libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libsqlite3-0"})
    EXPECT_NE(depends.find(lib), std::string::npos) << lib << " missing from: " << depends;
  // Every one of them is a package of this machine's distribution.
  std::string missing;
  EXPECT_EQ(install_check::Run("dpkg-deb -f '" + deb +
                                   "' Depends | tr ',' '\\n' | sed 's/ *(.*//; s/^ *//' | xargs dpkg-query -W",
                               &missing),
            0)
      << missing;

  const std::string root = Home().Root() + "/root";
  ASSERT_EQ(install_check::Run("dpkg-deb -x '" + deb + "' '" + root + "'", &out), 0) << out;
  install_check::ExpectInstalledTree(root);
  // Stripped on packaging.
  std::string file;
  install_check::Run("file -b '" + root + "/usr/lib/qalm/qalm'", &file);
  EXPECT_EQ(file.find("not stripped"), std::string::npos) << file;

  StartQalm(root + "/usr/bin/qalm", root + "/usr/lib/qalm");
  ASSERT_TRUE(WaitForLoginForm()) << "the packaged client showed no login form";
  Step("packaged-login-screen");
  ExpectStartupLines();
  ExpectCleanEnd();
}

}  // namespace
