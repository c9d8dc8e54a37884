// The download settings of one account: a 1048-byte record stored as hex digits
// plus a checksum in "DownSetConfig.ini", one section per account.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The record as it is kept in memory; ToBytes/FromBytes give its exact file layout
// (little-endian, folders as 260 UTF-16 code units, NUL-terminated, rest zero).
struct DownSetConfig {
  static constexpr size_t kBytes = 1048;
  static constexpr size_t kFolderUnits = 260;
  // A folder field holds at most this many UTF-16 units before its terminating NUL.
  static constexpr size_t kMaxFolderUnits = kFolderUnits - 1;

  bool prevDown = true;         // "optPrevDownDir" selected
  bool specifyDown = false;     // "optSelectDownDir" selected
  std::string prevDownDir;      // folder of the last successful download start
  std::string specifyDownDir;   // folder chosen in the settings panel
  int32_t downAck = 0;          // 0: ask every time; anything else: use the stored choice

  std::array<uint8_t, kBytes> ToBytes() const;
  static DownSetConfig FromBytes(const std::array<uint8_t, kBytes>& bytes);
  // The defaults of a fresh main window: the folder used last, both folders the
  // account's download folder, ask every time.
  static DownSetConfig Defaults(const std::string& downloadDir);
};

// True when folder fits a record field (at most 259 UTF-16 units).
bool FitsDownSetFolder(const std::string& folder);

// The private-profile encoding: two upper-case hex digits per byte, then two more for
// the low 8 bits of the byte sum.
std::string EncodeDownSetConfig(const DownSetConfig& config);
// Only a value of exactly 2 × 1048 + 2 hex digits whose checksum matches decodes.
std::optional<DownSetConfig> DecodeDownSetConfig(const std::string& value);

// "DownSetConfig.ini" in the application root folder.
std::string DownSetConfigPath();
// Reads the record of account (section) from file; nothing when the file, the
// section, the key "data" or a valid value is missing.
std::optional<DownSetConfig> ReadDownSetConfig(const std::string& file, const std::string& account);
// Writes the record of account, keeping every other section and key of the file.
// The file is replaced atomically under a lock; false when it could not be written.
bool WriteDownSetConfig(const std::string& file, const std::string& account, const DownSetConfig& config);
