// The test's notification area against the indicator library the program's tray icon
// uses: the icon registers, its menu is read, and a click reaches the menu entry.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <future>

#include "e2e/sandbox.h"
#include "e2e/tray_host.h"

namespace {

using namespace std::chrono_literals;

// Runs the default main loop (where the indicator answers) until the work is done.
template <typename T>
T RunWhile(std::future<T>& work) {
  while (work.wait_for(0ms) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  // The future is ready here, so get() returns without blocking.
  return work.get();
}

// Counts how often an entry was activated.
void OnActivate(GtkMenuItem*, gpointer flag) { *static_cast<int*>(flag) += 1; }

TEST(TrayHost, ClicksAnIndicatorMenuEntry) {
  e2e::Sandbox home;
  // home outlives host (members destroyed in reverse order), so the daemon stops before the
  // sandbox folder holding its socket is removed.
  e2e::TrayHost host(home.Root());
  ASSERT_TRUE(host.Start());
  // Set before GTK starts and the indicator is made, so the indicator talks to the private bus
  // rather than the user's.
  setenv("DBUS_SESSION_BUS_ADDRESS", host.BusAddress().c_str(), 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  int shown = 0, menu = 0;
  AppIndicator* indicator =
      app_indicator_new("qalm-tray-host-test", "applications-education", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  GtkWidget* items = gtk_menu_new();
  GtkWidget* show = gtk_menu_item_new_with_label("岚禾网校");
  GtkWidget* more = gtk_menu_item_new_with_label("菜单");
  g_signal_connect(show, "activate", G_CALLBACK(OnActivate), &shown);
  g_signal_connect(more, "activate", G_CALLBACK(OnActivate), &menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(items), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(items), more);
  gtk_widget_show_all(items);
  app_indicator_set_menu(indicator, GTK_MENU(items));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);

  // The host's calls run on other threads because the indicator registers and answers menu calls
  // only while the default main context is iterated on this thread.
  auto registered = std::async(std::launch::async, [&] { return host.WaitForItem(10s); });
  ASSERT_TRUE(RunWhile(registered)) << "the icon did not register";
  auto labels = std::async(std::launch::async, [&] { return host.MenuLabels(); });
  EXPECT_EQ(RunWhile(labels), (std::vector<std::string>{"岚禾网校", "菜单"}));

  auto clicked = std::async(std::launch::async, [&] { return host.ClickMenuEntry("菜单"); });
  ASSERT_TRUE(RunWhile(clicked));
  // The Event reply can arrive before the activate handler runs, so the main context is iterated
  // for up to 5 s until the counter moves.
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (menu == 0 && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(menu, 1);
  // Only the clicked entry was activated.
  EXPECT_EQ(shown, 0);
  // A label not in the menu sends no event and returns false.
  auto missing = std::async(std::launch::async, [&] { return host.ClickMenuEntry("退出"); });
  EXPECT_FALSE(RunWhile(missing));
  g_object_unref(indicator);
}

}  // namespace
