// Facts about the program and the machine: version text, machine identifier, file sizes.
#pragma once

#include <cstdint>
#include <string>

// The program version built into the executable, "1.1.10.55".
std::string GetFileVersionText();
// 40 hexadecimal digits from the processor and the root file system, grouped by five
// and scrambled; the same on every call on one machine.
std::string GetMachineId();
// Size of a file, 0 for an empty path, a folder or a missing file.
uint64_t GetFileSizeOf(const std::string& path);

// The pieces of GetMachineId, exposed for tests.
std::string MachineIdProcessorText();
std::string MachineIdDiskText();
std::string GroupMachineId(const std::string& raw);
std::string ScrambleMachineId(const std::string& grouped);
