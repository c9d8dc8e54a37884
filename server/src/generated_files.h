// Files the demo school makes up on request: handout PDFs of an exact size and a
// deterministic byte stream for large downloads. Thread-safe free functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A one-page PDF titled title, padded with comment lines to exactly `bytes` (at least
// the size of the bare document).
std::string MakeHandoutPdf(const std::string& title, size_t bytes);
// Fills out with `length` bytes of the deterministic stream starting at offset.
void FillStream(uint64_t offset, size_t length, char* out);
