// The stream is splitmix64 of the 8-byte block index, so any range can be produced
// on its own without state.
#include "generated_files.h"

#include <cstdio>

namespace {

// A pure function of x, so a given block index always gives the same 8 bytes.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// PDF string literal text: only printable ASCII, with the delimiters escaped.
std::string PdfText(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    // Any byte outside printable ASCII, each byte of a multi-byte UTF-8 character included,
    // becomes '?'.
    out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

std::string MakeHandoutPdf(const std::string& title, size_t bytes) {
  const std::string content = "BT /F1 20 Tf 72 760 Td (" + PdfText(title) + ") Tj ET\n";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  // Byte position of each of the five objects, needed by the cross-reference table.
  size_t offsets[5];
  for (int i = 0; i < 5; ++i) {
    offsets[i] = pdf.size();
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    // Each entry is exactly 20 bytes: a 10-digit offset, " 00000 n " and a newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  // Readers ignore comment lines after the end marker.
  while (pdf.size() < bytes) {
    const size_t room = bytes - pdf.size();
    if (room == 1) {
      pdf += '\n';
      break;
    }
    const size_t line = room > 80 ? 80 : room;
    pdf += '%';
    pdf.append(line - 2, 'x');
    pdf += '\n';
  }
  return pdf;
}

void FillStream(uint64_t offset, size_t length, char* out) {
  for (size_t i = 0; i < length; ++i) {
    const uint64_t pos = offset + i;
    // Byte pos is byte (pos & 7) of the block's value, low byte first: pos 10 takes bits 16–23 of
    // Mix(1).
    out[i] = static_cast<char>(Mix(pos >> 3) >> (8 * (pos & 7)));
  }
}
