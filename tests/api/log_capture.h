// Captures the program log of a test into a fresh file and reads its lines back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/log.h"
#include "shell/text.h"

class LogCapture {
 public:
  LogCapture() {
    path_ = (std::filesystem::temp_directory_path() /
             ("qalm-api-log-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".txt"))
                .string();
    std::filesystem::remove(path_);
    OpenLogFile(path_);
  }
  ~LogCapture() {
    CloseLogFile();
    std::filesystem::remove(path_);
  }

  // Each line as "E <message>" (error) or "N <message>" (normal).
  std::vector<std::string> Lines() const {
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    const std::string text = Utf16ToUtf8(units);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 2;
      if (line.empty()) continue;
      const char level = line.find("[error][") != std::string::npos ? 'E' : 'N';
      const size_t colon = line.find("]:");
      lines.push_back(std::string(1, level) + " " + (colon == std::string::npos ? line : line.substr(colon + 2)));
    }
    return lines;
  }

 private:
  static inline int counter_ = 0;
  std::string path_;
};
