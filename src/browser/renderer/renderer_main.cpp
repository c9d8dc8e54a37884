// Start of a web process: its day log "renderlog" and its application object.
#include <dlfcn.h>

#include <ctime>
#include <memory>
#include <string>

#include "browser/client_app_renderer.h"
#include "shell/folders.h"
#include "shell/log.h"
#include "web/extension.h"
#include "win/diag.h"

std::unique_ptr<web::RenderProcessHandler> web::CreateRenderProcessHandler(const std::string& initData) {
  const std::string logDir = initData.empty() ? GetLogDir() : initData;
  EnsureFolderTree(logDir);
  StartProcessLog(logDir, "renderlog", std::time(nullptr));
  win::SetDiagnosticSink([](win::DiagLevel level, std::string_view text) {
    if (level == win::DiagLevel::Error) LogError(text);
    else LogNormal(text);
  });
  // Which copy of the extension this web process runs: a build's or an installed one.
  static const char kInThisModule = 0;
  Dl_info module{};
  if (dladdr(&kInThisModule, &module) != 0 && module.dli_fname) LogNormal(std::string("web extension ") + module.dli_fname);
  return std::make_unique<cef::ClientAppRenderer>();
}
