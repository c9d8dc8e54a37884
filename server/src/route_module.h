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
// A handler that also takes the server's context.
using ContextHandlerFn = void (*)(ServerContext&, const httplib::Request&, httplib::Response&);

// Binds a context handler to ctx, giving the handler shape the server installs.
inline httplib::Server::Handler WithContext(ServerContext& ctx, ContextHandlerFn fn) {
  return [&ctx, fn](const httplib::Request& req, httplib::Response& res) { fn(ctx, req, res); };
}

// The registered modules, sorted by name so the install order does not depend on link order.
std::vector<RouteModule> RegisteredRouteModules();
