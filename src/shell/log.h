// The day log: UTF-16LE lines "time[level][thread]:message\r\n" in
// <log folder>/<base><year><month><day>.txt, one file per process kind and day.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// Opens the process log for appending (no sharing) and writes a byte-order mark.
bool OpenLogFile(const std::string& path);
// Closes the process log; later lines are dropped.
void CloseLogFile();

// Any thread. text is UTF-8; one trailing "\n" is dropped.
void LogNormal(std::string_view text);
void LogError(std::string_view text);
// Writes text as UTF-16LE with nothing added.
void LogRaw(std::string_view text);
// Narrow text from a library callback, logged as a normal line. Bytes that are not
// UTF-8 are widened one by one.
void LogNarrow(std::string_view text);

// "2020/03/06 09:05:01:042" for the current local time.
std::string FormatLogTime();

// The message for a debugger: standard error on Linux.
void DebugOutput(std::string_view text);

// "<folder>/<base>" + "%d%d%d.txt" of the date, no zero padding.
std::string LogFilePath(const std::string& folder, const std::string& base, int year, int month, int day);

// Sends the platform layers' diagnostics into this log.
void RouteDiagnosticsToLog();

// Start of a process's log at time now: deletes yesterday's file, opens today's and
// writes the separating empty line. An open failure goes to DebugOutput.
void StartProcessLog(const std::string& folder, const std::string& base, std::time_t now);
