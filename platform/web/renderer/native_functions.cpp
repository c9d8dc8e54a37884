// Declarations are found by a regular expression over the whole source; an
// extension text is small and written by the program itself.
#include "web/native_functions.h"

#include <algorithm>
#include <regex>

namespace web {

NativeDeclarations ParseNativeDeclarations(const std::string& source) {
  static const std::regex decl(R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(\s*\)\s*;)");
  NativeDeclarations out;
  std::string::const_iterator last = source.begin();
  for (std::sregex_iterator it(source.begin(), source.end(), decl), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.body.append(last, m[0].first);
    last = m[0].second;
    const std::string name = m[1].str();
    if (std::find(out.names.begin(), out.names.end(), name) == out.names.end()) out.names.push_back(name);
  }
  out.body.append(last, source.end());
  return out;
}

std::string WrapExtensionBody(const std::string& body, const std::string& holderName) {
  return "with (" + holderName + ") {" + body + "\n} delete globalThis." + holderName + ";";
}

}  // namespace web
