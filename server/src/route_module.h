// Route modules of the demo school register themselves before main runs; the server
// installs every registered module once its context is ready.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

struct ServerContext;
using RouteModuleFn = void (*)(httplib::Server&, ServerContext&);

// Called from a static initialiser: `static const bool registered = RegisterRouteModule("vod", &RegisterVodRoutes);`
bool RegisterRouteModule(const char* name, RouteModuleFn fn);

struct RouteModule {
  std::string name;
  RouteModuleFn fn;
};
// The registered modules, sorted by name so the install order does not depend on link order.
std::vector<RouteModule> RegisteredRouteModules();
