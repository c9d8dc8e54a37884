// Keep-awake against a screen saver service on a private session bus: the
// inhibition is asked once and released with its cookie; without the service or
// without a bus nothing happens.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "player/keep_awake.h"

namespace {

// Introspection data for the two methods the fake serves: Inhibit takes two strings and returns a
// uint cookie, and UnInhibit takes that cookie.
constexpr const char* kXml =
    "<node><interface name='org.freedesktop.ScreenSaver'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// A screen saver on its own connection, served by its own thread's main context.
class FakeScreenSaver {
 public:
  // The constructor blocks until Serve has registered the object and requested the name, so a
  // KeepAwake created right afterwards finds the service.
  explicit FakeScreenSaver(const std::string& address) {
    thread_ = std::thread([this, address] { Serve(address); });
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ready_) cv_.wait(lock);
  }
  // Quitting from the test thread ends g_main_loop_run in Serve; join then waits for Serve's
  // teardown to finish.
  ~FakeScreenSaver() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  // Returns a copy taken under the lock, because calls_ is appended on the serving thread.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  // The new context is pushed as this thread's default before the connection is made, so the
  // connection's dispatch and the incoming method calls run on this thread's loop and not on the
  // test thread.
  void Serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    // Connects as a client of the test bus; errors are not checked.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeScreenSaver::OnCall, nullptr, nullptr, {}};
    guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", info->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    // Claims the well-known name with flags 0; the reply is released unread, so a refusal goes
    // unnoticed.
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.ScreenSaver", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    if (owned) g_variant_unref(owned);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = true;
    }
    cv_.notify_all();
    // Runs until the destructor quits the loop; the steps after it release everything in reverse
    // order.
    g_main_loop_run(loop_);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(info);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Records the method name followed by its printed parameters, for example "Inhibit('qalm',
  // 'playing a lesson video')" or "UnInhibit(42,)"; a one-element tuple prints with a trailing
  // comma. Inhibit always answers with cookie 42, and every other method gets an empty reply.
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    auto* saver = static_cast<FakeScreenSaver*>(self);
    gchar* text = g_variant_print(params, FALSE);
    {
      std::lock_guard<std::mutex> lock(saver->mutex_);
      saver->calls_.push_back(std::string(method) + text);
    }
    g_free(text);
    if (std::string(method) == "Inhibit") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 42u));
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false;
  std::vector<std::string> calls_;
};

class KeepAwakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // g_test_dbus_up starts a private bus for the suite and points the session bus address at it,
    // so KeepAwake's session bus lookup reaches this bus and not the user's.
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  static GTestDBus* bus_;
};

GTestDBus* KeepAwakeTest::bus_ = nullptr;

TEST_F(KeepAwakeTest, WithoutTheServiceNothingIsHeld) {
  KeepAwake awake;
  // Without the service Hold fails, and asking again changes nothing.
  EXPECT_FALSE(awake.Hold());
  EXPECT_FALSE(awake.Hold());
}

TEST_F(KeepAwakeTest, InhibitsOnceAndReleasesTheCookie) {
  FakeScreenSaver saver(g_test_dbus_get_bus_address(bus_));
  {
    KeepAwake awake;
    EXPECT_TRUE(awake.Hold());
    // A second Hold succeeds without sending a second Inhibit.
    EXPECT_TRUE(awake.Hold());
    EXPECT_EQ(saver.Calls(), std::vector<std::string>{"Inhibit('qalm', 'playing a lesson video')"});
  }
  // The release is served on the fake's thread, so the test polls for up to about 2 s until the
  // second call is recorded.
  for (int i = 0; i < 200 && saver.Calls().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(saver.Calls(), (std::vector<std::string>{"Inhibit('qalm', 'playing a lesson video')", "UnInhibit(42,)"}));
}

}  // namespace
