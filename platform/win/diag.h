// Diagnostics of the platform layers. The program routes them into its own log;
// until it does, they go to standard error.
#pragma once

#include <functional>
#include <string_view>

namespace win {

enum class DiagLevel { Normal, Error };

using DiagnosticSink = std::function<void(DiagLevel, std::string_view)>;

// Replaces the sink; an empty function restores standard error. Call before other threads start.
void SetDiagnosticSink(DiagnosticSink sink);

// Any thread.
void Diag(DiagLevel level, std::string_view text);

}  // namespace win
