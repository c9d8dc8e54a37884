// The values the client remembers between runs ("user", "autoLogin", "lastclassid",
// "lastlessonid"), in $XDG_CONFIG_HOME/qalm/registry.ini, section "Software\qalm".
#pragma once

#include <string>

// 0 success, 1 failure. A value of 128 characters or more does not fit the
// 256-byte read buffer and reads as a failure.
int ReadRegValue(const std::string& name, std::string& value);
int WriteRegValue(const std::string& name, const std::string& value);

// The file that holds the values.
std::string RegistryFilePath();
