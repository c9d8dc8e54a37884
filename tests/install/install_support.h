// Shared checks of an installed tree (a DESTDIR install or an unpacked package):
// its files, desktop entry, metainfo and icons, and the client started from it.
#pragma once

#include <string>
#include <vector>

namespace install_check {

// The one desktop entry under <root>/usr/share/applications; its id without ".desktop"
// (empty when there is not exactly one).
std::string AppId(const std::string& root);
// Width and height of a PNG file; false when it is not one.
bool PngSize(const std::string& path, int& width, int& height);
// Runs a command; its exit code and what it printed on both streams.
int Run(const std::string& command, std::string* output = nullptr);
// Every file under folder, relative to it.
std::vector<std::string> FilesUnder(const std::string& folder);

// Checks the tree a user gets under <root>/usr: the program folder with everything
// the executable reads beside itself, the launcher, the desktop entry and metainfo
// (valid by desktop-file-validate and appstreamcli), the icons at their sizes.
void ExpectInstalledTree(const std::string& root);

}  // namespace install_check
