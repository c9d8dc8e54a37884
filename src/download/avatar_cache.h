// The account's avatar picture, cached in its avatar folder.
#pragma once

#include <string>

#include "win/types.h"

// The local path of the cached picture of url, or empty. When the picture is not
// there yet it is queued for download (kind DT_AVATAR; the outcome reaches owner
// as WM_DOWNLOAD_RESULT) and the answer is empty. When it is there, every other
// file of the avatar folder is deleted. UI thread.
std::string GetCachedAvatarPath(win::HWND owner, const std::string& url);
