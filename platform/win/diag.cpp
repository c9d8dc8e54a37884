// Default diagnostics sink: standard error, one line per report.
#include "win/diag.h"

#include <cstdio>
#include <string>

namespace win {
namespace {

DiagnosticSink& Sink() {
  static DiagnosticSink sink;
  return sink;
}

}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { Sink() = std::move(sink); }

void Diag(DiagLevel level, std::string_view text) {
  if (const DiagnosticSink& sink = Sink()) {
    sink(level, text);
    return;
  }
  std::string line(level == DiagLevel::Error ? "[error] " : "[normal] ");
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace win
