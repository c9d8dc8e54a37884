// The module list lives in a function-local static, so registrars in any translation
// unit may run before or after this file's own initialisers.
#include "route_module.h"

#include <algorithm>

namespace {

std::vector<RouteModule>& Modules() {
  static std::vector<RouteModule> modules;
  return modules;
}

}  // namespace

bool RegisterRouteModule(const char* name, RouteModuleFn fn) {
  Modules().push_back({name, fn});
  return true;
}

std::vector<RouteModule> RegisteredRouteModules() {
  std::vector<RouteModule> list = Modules();
  std::sort(list.begin(), list.end(), [](const RouteModule& a, const RouteModule& b) { return a.name < b.name; });
  return list;
}
