// The start-up statistics report: host name, system version and machine id.
#pragma once

#include <string>

// Sends the report; the reply is not read. A failed transfer writes "UpPcInfo false:".
void UpPcInfo();

// " 64位" or " 32位" after the system name, which is empty on Linux: the school only
// knows the names of other systems. Logs the kernel's "dwMajor:%d,dwMinor:%d".
std::string PcSystemVersion();
// The machine's host name (at most 499 bytes), empty when unknown.
std::string PcComputerName();
