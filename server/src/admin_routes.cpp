// Test-only endpoints: arm faults and read issued SMS codes. Installed only with
// --admin, and answered only for loopback peers.
#include <cstdlib>

#include "envelope.h"
#include "fault_injector.h"
#include "route_module.h"
#include "server_context.h"
#include "server_db.h"
#include "url_signer.h"

namespace {

bool FromLoopback(const httplib::Request& req) {
  return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

void RegisterAdminRoutes(httplib::Server& server, ServerContext& ctx) {
  if (!ctx.admin) return;
  auto guard = [](const httplib::Request& req, httplib::Response& res) {
    if (FromLoopback(req)) return true;
    res.status = 403;
    res.set_content("forbidden", "text/plain");
    return false;
  };
  // /admin/fault?prefix=/api/user/myClass&kind=500&count=1&value=0
  server.Get("/admin/fault", [&ctx, guard](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) return;
    const int count = req.has_param("count") ? std::atoi(req.get_param_value("count").c_str()) : 1;
    const long long value = std::atoll(req.get_param_value("value").c_str());
    if (!ctx.faults.Arm(req.get_param_value("prefix"), req.get_param_value("kind"), count, value)) {
      SetEnvelope(res, kCodeBadRequest, "bad fault");
      return;
    }
    SetEnvelope(res, kCodeOk, "ok");
  });
  server.Get("/admin/clear", [&ctx, guard](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) return;
    ctx.faults.Clear();
    SetEnvelope(res, kCodeOk, "ok");
  });
  // The body is the last code issued to the mobile number, empty when none.
  server.Get("/admin/code", [&ctx, guard](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) return;
    const auto code = ctx.db.QueryValue("SELECT code FROM sms_codes WHERE mobile=?1", {req.get_param_value("mobile")});
    res.set_content(code.value_or(""), "text/plain");
  });
  // The signed address of a file path, as the API's replies hand them out.
  server.Get("/admin/sign", [&ctx, guard](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) return;
    const std::string path = req.get_param_value("path");
    if (path.empty() || path[0] != '/') {
      res.status = 400;
      return;
    }
    res.set_content(SignedUrl(ctx, path), "text/plain");
  });
  // Rows recorded by the statistics endpoint, one "name|version|id" line each.
  server.Get("/admin/pcstatistics", [&ctx, guard](const httplib::Request& req, httplib::Response& res) {
    if (!guard(req, res)) return;
    std::vector<ServerDb::Row> rows;
    ctx.db.Exec("SELECT computer_name, sys_ver, machine_id FROM pcstatistics ORDER BY id", {}, &rows);
    std::string out;
    for (const auto& r : rows) out += r[0].value_or("") + "|" + r[1].value_or("") + "|" + r[2].value_or("") + "\n";
    res.set_content(out, "text/plain; charset=utf-8");
  });
}

const bool registered = RegisterRouteModule("admin", &RegisterAdminRoutes);

}  // namespace
