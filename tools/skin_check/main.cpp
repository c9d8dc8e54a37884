// qalm-skin-check [--resources DIR] [--custom Name=Base[+attr,...]]... FILE|DIR...
// Prints one line per problem ("file:line: text") and exits 1 when there is any.
// A folder argument stands for every .xml file in it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "skin_checker.h"
#include "win/diag.h"

namespace fs = std::filesystem;

static int Usage() {
  std::fprintf(stderr, "usage: qalm-skin-check [--resources DIR] [--custom Name=Base[+attr,...]]... FILE|DIR...\n");
  return 2;
}

int main(int argc, char** argv) {
  // The parser's diagnostics repeat what is printed below.
  win::SetDiagnosticSink([](win::DiagLevel, std::string_view) {});
  skincheck::SkinChecker checker;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--resources" && i + 1 < argc) {
      checker.SetResourceFolder(argv[++i]);
    } else if (arg == "--custom" && i + 1 < argc) {
      skincheck::CustomClass custom;
      if (!skincheck::ParseCustomClass(argv[++i], custom)) return Usage();
      checker.AddCustomClass(std::move(custom));
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else if (fs::is_directory(arg)) {
      std::vector<std::string> inFolder;
      for (auto& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file() && entry.path().extension() == ".xml") inFolder.push_back(entry.path().string());
      std::sort(inFolder.begin(), inFolder.end());
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return Usage();

  std::vector<skincheck::Problem> problems;
  for (const auto& file : files) checker.CheckFile(file, problems);
  for (const auto& p : problems) std::printf("%s:%d: %s\n", p.file.c_str(), p.line, p.text.c_str());
  std::printf("%zu file(s) checked, %zu problem(s)\n", files.size(), problems.size());
  return problems.empty() ? 0 : 1;
}
