// The notification area a desktop offers, for journeys that use the tray icon: a
// private session bus with a StatusNotifierWatcher on it. A client started with
// BusAddress() registers its icon here, and the test clicks the entries of the icon's
// menu as a panel would (over com.canonical.dbusmenu). Nothing else lives on that bus,
// so the client's password store still falls back to its key file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace e2e {

class TrayHost {
 public:
  // folder: where the bus keeps its configuration and socket.
  explicit TrayHost(std::string folder);
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  ~TrayHost();

  bool Start();
  // DBUS_SESSION_BUS_ADDRESS for the client.
  std::string BusAddress() const { return "unix:path=" + folder_ + "/bus"; }

  // Waits until an icon is registered; true when there is one.
  bool WaitForItem(std::chrono::milliseconds timeout);
  // Labels of the top entries of the newest icon's menu.
  std::vector<std::string> MenuLabels();
  // Clicks the entry with this label in the newest icon's menu; false when none.
  bool ClickMenuEntry(const std::string& label);

  // Called from the bus thread.
  void OnRegister(const std::string& sender, const std::string& service);

 private:
  struct Item {
    std::string busName;
    std::string path;
  };
  bool NewestItem(Item& item);
  // The menu's object path and its layout's top entries as (id, label).
  bool MenuEntries(const Item& item, std::string& menuPath, std::vector<std::pair<int, std::string>>& entries);
  void RunBus();

  std::string folder_;
  pid_t daemon_ = -1;
  GDBusConnection* connection_ = nullptr;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Item> items_;
};

}  // namespace e2e
