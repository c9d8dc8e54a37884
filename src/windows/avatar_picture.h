// The checks a picture passes before it is shown as the new avatar and uploaded:
// it exists, is a picture the school takes, and is small enough to send.
#pragma once

#include <cstdint>
#include <string>

// The school refuses larger pictures; checking first spares the user a long upload.
inline constexpr int64_t kMaxAvatarBytes = 2 * 1024 * 1024;

// Empty when path can be uploaded as an avatar, else the message for the user.
// Reads at most the first bytes of the file.
std::string CheckAvatarPicture(const std::string& path);
