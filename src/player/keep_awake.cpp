// Screen-saver inhibition over D-Bus.
#include "player/keep_awake.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>

namespace {

// kService serves both as the bus name and as the interface name in each call below; kPath is the
// object path.
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";

// The session bus when one is announced; never starts one.
GDBusConnection* SessionBus() {
  // A session bus counts as announced by a non-empty DBUS_SESSION_BUS_ADDRESS, or else by a "bus"
  // socket file under a non-empty XDG_RUNTIME_DIR.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool announced = address && *address;
  if (!announced && runtime && *runtime) {
    announced = g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
  }
  if (!announced) return nullptr;
  // The caller owns the returned reference and must g_object_unref it; the result is null when the
  // connection fails.
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}

}  // namespace

bool KeepAwake::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the first call contacts the bus. Later calls answer from the stored cookie, so a first
  // attempt that failed is never retried.
  if (asked_) return cookie_ != 0;
  asked_ = true;
  GDBusConnection* bus = SessionBus();
  if (!bus) return false;
  // This call waits at most 1000 ms, never activates a missing service, and accepts only a reply
  // holding one uint32.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kService, kPath, kService, "Inhibit", g_variant_new("(ss)", "qalm", "playing a lesson video"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  if (reply) {
    // Without a reply (an error or a time-out), cookie_ stays 0 and Hold returns false.
    g_variant_get(reply, "(u)", &cookie_);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return cookie_ != 0;
}

KeepAwake::~KeepAwake() {
  if (cookie_ == 0) return;
  GDBusConnection* bus = SessionBus();
  if (!bus) return;
  // UnInhibit is sent without waiting for an answer. The flush then pushes the message out before
  // the connection reference is dropped.
  g_dbus_connection_call(bus, kService, kPath, kService, "UnInhibit", g_variant_new("(u)", cookie_), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}
