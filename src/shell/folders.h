// Where the client keeps its files. Every folder path ends in "/"; folders marked so
// in their comment are created when missing. Data lives under $XDG_DATA_HOME/qalm.
#pragma once

#include <string>

// The logged-in account (set by the login window); selects the per-account folders.
extern std::string gLoginAccount;

std::string GetLocalAppDataDir();                 // $XDG_DATA_HOME or ~/.local/share; not created
std::string GetAppRootDir();                      // <data>/qalm/ (created)
std::string GetUserDbDir();                       // <data>/qalm/SqUserDB/ (created)
std::string GetAccountDir(const std::string& account);  // <data>/qalm/<account>/ (created)
std::string GetDownloadDir();                     // account folder + download/ (created)
std::string GetAvatarDir();                       // account folder + header/ (created)
std::string GetAvatarDir(const std::string& account);
std::string GetCourseDbDir();                     // account folder + db/ (created)
std::string GetModulePath();                      // the running executable
std::string GetExeFolder();                       // its folder, ending in "/"
// <executable folder>/log/ when that folder is writable, else $XDG_STATE_HOME/qalm/log/.
std::string GetLogDir();
// $XDG_CONFIG_HOME or ~/.config.
std::string GetConfigHomeDir();
// $XDG_CACHE_HOME or ~/.cache.
std::string GetCacheHomeDir();

// Creates the folder when missing (one level); false when it cannot exist afterwards.
bool EnsureFolder(const std::string& path);
// Creates the folder and its missing parents.
bool EnsureFolderTree(const std::string& path);
