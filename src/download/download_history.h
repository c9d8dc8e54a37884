// Refilling the download registry from the course database when a download
// window opens: classes become groups, stored lessons and handouts become records.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

// AddClassGroup for every stored class of the kind (DT_VIDEO or DT_DOCUMENT).
void RestoreClassGroups(int kind);
// AppendRecord (DT_VIDEO) for every stored lesson of the class: state from the
// status column, downloaded = the size of the folder path, window = owner.
void RestoreLessons(const std::string& classId, const std::string& className, win::HWND owner);
// AppendRecord (DT_DOCUMENT) for every stored handout of the class: state
// waiting, downloaded = the local file's size in whole KiB, window = owner.
void RestoreDocments(const std::string& classId, const std::string& className, win::HWND owner);

// A stored decimal number; text that is not a number reads as 0.
int64_t ParseStoredNumber(const std::string& text);
