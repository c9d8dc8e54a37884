// File names that come from the server, made safe to use inside a chosen folder.
#pragma once

#include <string>
#include <string_view>

// name with every "/", "\", control character and ".." replaced by "_", a leading
// "." replaced by "_", and cut to at most 255 bytes (keeping its extension and
// whole UTF-8 characters). An empty result becomes "_". The result never leaves
// the folder it is appended to.
std::string SafeFileName(std::string_view name);

// The local file name of a handout: its name plus the extension of the URL's file
// name (from its last "." on), made safe.
std::string HandoutFileName(std::string_view name, std::string_view url);
