// Reading the "native function NAME();" declarations of an extension's source, and
// the script that runs the source with those names bound to native functions.
#pragma once

#include <string>
#include <vector>

namespace web {

struct NativeDeclarations {
  std::vector<std::string> names;  // in order of appearance, each once
  std::string body;                // the source with the declarations removed
};

NativeDeclarations ParseNativeDeclarations(const std::string& source);

// Script that runs body with the properties of the global object holderName in scope
// and then deletes that global.
std::string WrapExtensionBody(const std::string& body, const std::string& holderName);

}  // namespace web
