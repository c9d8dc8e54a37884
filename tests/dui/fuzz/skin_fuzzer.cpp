// libFuzzer target: any skin text is read, built and laid out without crashing; faults
// only become reported issues.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dui/skin_parser.h"
#include "dui/paint_manager.h"
#include "win/diag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    win::SetDiagnosticSink([](win::DiagLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  dui::CPaintManagerUI pm;
  dui::SkinParser parser(nullptr, &pm);
  auto root = parser.ParseText(text);
  if (root) {
    pm.AttachDialog(std::move(root));
    pm.UpdateLayout();
  }
  return 0;
}
