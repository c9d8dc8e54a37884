// A StatusNotifierWatcher on a private bus, served from a thread of its own.
#include "e2e/tray_host.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>

namespace e2e {

namespace {

constexpr const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

// Both register methods are answered with an empty reply, but only item registrations are
// recorded; sender is the caller's unique bus name, which OnRegister needs when the item names
// itself by object path alone.
void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
              GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    static_cast<TrayHost*>(self)->OnRegister(sender ? sender : "", service ? service : "");
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The host is always reported as registered, so a client sees a panel present; any other property,
// including RegisteredStatusNotifierItems, reads as an empty string list, so the recorded items
// are not listed there.
GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                        gpointer) {
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  return g_variant_new_strv(nullptr, 0);
}

// No set-property handler: every property in kWatcherXml is read-only.
const GDBusInterfaceVTable kWatcherVTable = {OnMethod, OnGetProperty, nullptr, {}};

}  // namespace

TrayHost::TrayHost(std::string folder) : folder_(std::move(folder)) {}

// The loop is quit and the thread joined first, so the bus thread closes its connection while the
// daemon still runs; only then is the daemon stopped and reaped.
TrayHost::~TrayHost() {
  if (loop_) g_main_loop_quit(loop_);
  if (thread_.joinable()) thread_.join();
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
}

// Writes a bus configuration, forks dbus-daemon on it, waits for its socket, then serves the
// watcher on a thread of its own; blocks until that thread reports whether the object and its name
// were set up.
bool TrayHost::Start() {
  // No service folders: nothing is started on demand on this bus.
  const std::string config = folder_ + "/bus.conf";
  // The daemon listens at BusAddress(), so its socket is folder_/bus, which the wait below looks
  // for; the policy lets any client own any name and send anywhere.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>"
                        << BusAddress()
                        << "</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // With --nofork the forked child is the daemon itself, so the destructor's SIGTERM and waitpid
  // reach it; when exec fails the child exits with 127, no socket appears and Start returns false
  // after the wait.
  daemon_ = fork();
  if (daemon_ < 0) return false;
  if (daemon_ == 0) {
    const std::string arg = "--config-file=" + config;
    execlp("dbus-daemon", "dbus-daemon", arg.c_str(), "--nofork", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string socket = folder_ + "/bus";
  // At most 100 polls 50 ms apart: about 5 s for the daemon to create its socket.
  for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i) usleep(50 * 1000);
  if (access(socket.c_str(), F_OK) != 0) return false;

  // ready lives on this stack frame; the thread sets it before running its loop and started.get()
  // waits for that, so the reference is never used after Start returns.
  std::promise<bool> ready;
  std::future<bool> started = ready.get_future();
  thread_ = std::thread([this, &ready] {
    // A context of its own, pushed as this thread's default, makes the connection and the
    // registered object dispatch on this thread, not in the default main loop a test iterates for
    // its indicator.
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        BusAddress().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    bool ok = connection_ != nullptr;
    if (ok) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
      // this is the object's user data, which OnMethod casts back to reach OnRegister.
      ok = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0],
                                             &kWatcherVTable, this, nullptr, nullptr) != 0;
      g_dbus_node_info_unref(node);
      // RequestName with flag 4 (do not queue, as the D-Bus specification defines it); only the
      // presence of a reply is checked, not its result code.
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          -1, nullptr, nullptr);
      ok = ok && reply != nullptr;
      if (reply) g_variant_unref(reply);
    }
    if (error) g_error_free(error);
    // The loop is made even when setup failed, so the destructor can always quit it and join the
    // thread.
    loop_ = g_main_loop_new(context_, FALSE);
    ready.set_value(ok);
    g_main_loop_run(loop_);
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  });
  return started.get();
}

// A service starting with '/' is an object path on the caller's own connection; otherwise it is a
// bus name serving the default path, e.g. ":1.7" → {":1.7", "/StatusNotifierItem"}. Repeated
// registrations are appended again.
void TrayHost::OnRegister(const std::string& sender, const std::string& service) {
  Item item;
  if (!service.empty() && service[0] == '/') {
    item.busName = sender;
    item.path = service;
  } else {
    item.busName = service;
    item.path = "/StatusNotifierItem";
  }
  // The lock guards items_ against NewestItem on the test's thread.
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(item);
}

bool TrayHost::NewestItem(Item& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return false;
  item = items_.back();
  return true;
}

// Polls every 50 ms; true as soon as any item exists, also one registered before the call.
bool TrayHost::WaitForItem(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  Item item;
  while (!NewestItem(item)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Two blocking calls into the icon's process, each with a 5 s timeout: the item's Menu property
// gives the menu's path, then GetLayout from the root (id 0, full depth) fetches only the label
// property; entries are appended, not cleared.
bool TrayHost::MenuEntries(const Item& item, std::string& menuPath, std::vector<std::pair<int, std::string>>& entries) {
  GVariant* menu = g_dbus_connection_call_sync(
      connection_, item.busName.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, nullptr);
  if (!menu) return false;
  GVariant* inner = nullptr;
  g_variant_get(menu, "(v)", &inner);
  menuPath = g_variant_get_string(inner, nullptr);
  g_variant_unref(inner);
  g_variant_unref(menu);

  const gchar* props[] = {"label", nullptr};
  GVariant* layout = g_dbus_connection_call_sync(
      connection_, item.busName.c_str(), menuPath.c_str(), "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii^as)", 0, -1, props), G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      nullptr);
  if (!layout) return false;
  // The reply is (revision, layout); the layout is (id, properties, children) with each child
  // boxed in a variant, so index 1 then index 2 reach the top entries; deeper submenus are not
  // read.
  GVariant* root = g_variant_get_child_value(layout, 1);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* childProps = nullptr;
    g_variant_get_child(child, 0, "i", &id);
    childProps = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    // An entry without a label gets "".
    g_variant_lookup(childProps, "label", "&s", &label);
    entries.emplace_back(id, label ? label : "");
    g_variant_unref(childProps);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(layout);
  return true;
}

std::vector<std::string> TrayHost::MenuLabels() {
  std::vector<std::string> labels;
  Item item;
  std::string path;
  std::vector<std::pair<int, std::string>> entries;
  if (NewestItem(item) && MenuEntries(item, path, entries))
    for (const auto& e : entries) labels.push_back(e.second);
  return labels;
}

// Clicks the first entry whose label matches exactly, sending a dbusmenu "clicked" event with
// int32 0 data and timestamp 0; true once the Event call is answered, false when no entry matches
// or the call fails.
bool TrayHost::ClickMenuEntry(const std::string& label) {
  Item item;
  std::string path;
  std::vector<std::pair<int, std::string>> entries;
  if (!NewestItem(item) || !MenuEntries(item, path, entries)) return false;
  for (const auto& [id, text] : entries) {
    if (text != label) continue;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, item.busName.c_str(), path.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
  }
  return false;
}

}  // namespace e2e
