// Folder cleaning and the first file of a folder.
#pragma once

#include <string>

// Deletes every file under folder (recursively) whose full path does not contain
// keep, then removes the folder (which fails while files remain). False only when
// the folder cannot be listed.
bool DeleteFolderFiles(const std::string& folder, const std::string& keep);
// folder + name of the first file directly in folder (names in sorted order), or empty.
std::string FindFirstFileIn(const std::string& folder);
