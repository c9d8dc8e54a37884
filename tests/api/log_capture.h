// Captures the program log of a test into a fresh file and reads its lines back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/utf16_log.h"

class LogCapture {
 public:
  LogCapture() : log_(std::make_unique<testsupport::CapturedLog>(dir_ / "log.txt")) {}

  // Each line as "E <message>" (error) or "N <message>" (normal).
  std::vector<std::string> Lines() const {
    const std::string text = log_->Text();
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
  TempDir dir_;
  std::unique_ptr<testsupport::CapturedLog> log_;
};
