// Pure parts of the window layer, without a display: the request lines that other
// processes may send, and the key code tables.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "win/keymap.h"
#include "win/remote_window.h"
#include "win/window.h"

namespace {

using namespace win;

// A request is "POST" and exactly three decimal fields separated by single spaces, with the
// message in the application range. The accepted messages shown run from 1024 up to 0xBFFF; wParam
// is unsigned (its full 64-bit maximum parses, -1 does not), and lParam is signed. Hex, an extra
// or missing field, a double space, lower case and any other verb all fail.
TEST(PostRequest, OnlyWellFormedApplicationMessagesParse) {
  struct Case {
    const char* line;
    bool ok;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  const Case cases[] = {
      {"POST 1057 0 0", true, 1057, 0, 0},
      {"POST 1024 18446744073709551615 -5", true, 1024, ~WPARAM{0}, -5},
      {"POST 49151 1 2", true, 0xBFFF, 1, 2},
      {"POST 16 0 0", false},      // WM_CLOSE: system messages never come from outside
      {"POST 15 0 140000", false},  // WM_PAINT would take lParam for a pointer
      {"POST 49152 0 0", false},
      {"POST 1057 0", false},
      {"POST 1057 0 0 0", false},
      {"POST  1057 0 0", false},
      {"POST 1057 0 0x10", false},
      {"POST 1057 -1 0", false},
      {"post 1057 0 0", false},
      {"SEND 1057 0 0", false},
      {"", false},
  };
  // The outputs are compared only when parsing succeeds; after a failure their values are not
  // checked.
  for (const Case& c : cases) {
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    EXPECT_EQ(detail::ParsePostRequest(c.line, &m, &w, &l), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(m, c.message) << c.line;
      EXPECT_EQ(w, c.wParam) << c.line;
      EXPECT_EQ(l, c.lParam) << c.line;
    }
  }
}

// Several key values can share one virtual key (a and A, KP_Enter and Return, ISO_Left_Tab and
// Tab). KeyvalFromVk returns only the one marked roundTrip. A shifted symbol such as exclam maps
// to the key that carries it ('1'). dead_acute has no virtual key and gives 0.
TEST(KeyMap, KeysMapToVirtualKeysAndBack) {
  struct Case {
    unsigned int keyval;
    UINT vk;
    bool roundTrip;  // the key value is the one a hot key on vk grabs
  };
  const Case cases[] = {
      {GDK_KEY_a, 'A', true},          {GDK_KEY_A, 'A', false},         {GDK_KEY_z, 'Z', true},
      {GDK_KEY_0, '0', true},          {GDK_KEY_9, '9', true},          {GDK_KEY_exclam, '1', false},
      {GDK_KEY_F1, VK_F1, true},       {GDK_KEY_F12, VK_F12, true},     {GDK_KEY_F24, VK_F1 + 23, true},
      {GDK_KEY_KP_0, VK_NUMPAD0, true}, {GDK_KEY_KP_7, VK_NUMPAD0 + 7, true},
      {GDK_KEY_Return, VK_RETURN, true}, {GDK_KEY_KP_Enter, VK_RETURN, false},
      {GDK_KEY_space, VK_SPACE, true}, {GDK_KEY_Escape, VK_ESCAPE, true}, {GDK_KEY_BackSpace, VK_BACK, true},
      {GDK_KEY_Tab, VK_TAB, true},     {GDK_KEY_ISO_Left_Tab, VK_TAB, false},
      {GDK_KEY_Left, VK_LEFT, true},   {GDK_KEY_KP_Down, VK_DOWN, false}, {GDK_KEY_Delete, VK_DELETE, true},
      {GDK_KEY_Shift_R, VK_SHIFT, false}, {GDK_KEY_Control_L, VK_CONTROL, false},
      {GDK_KEY_minus, VK_OEM_MINUS, true}, {GDK_KEY_question, VK_OEM_2, false},
      {GDK_KEY_dead_acute, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::VkFromKeyval(c.keyval), c.vk) << gdk_keyval_name(c.keyval);
    if (c.roundTrip) {
      EXPECT_EQ(detail::KeyvalFromVk(c.vk), c.keyval) << gdk_keyval_name(c.keyval);
    }
  }
  // A virtual key with no key value gives 0.
  EXPECT_EQ(detail::KeyvalFromVk(0xFF), 0u);
}

// Control keys give the codes that a Win32 character message carries (13, 8, 27, 9). A Unicode key
// value 0x01000000 plus a code point gives that code point, here 0xa5f5. Keys that type nothing
// give 0.
TEST(KeyMap, CharactersOfKeysFollowWin32) {
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_a), 'a');
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_A), 'A');
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_Return), 13u);
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_BackSpace), 8u);
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_Escape), 27u);
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_Tab), 9u);
  EXPECT_EQ(detail::CharFromKeyval(0x100a5f5), 0xa5f5u);  // a Unicode key value
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_Delete), 0u);
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_F5), 0u);
  EXPECT_EQ(detail::CharFromKeyval(GDK_KEY_Shift_L), 0u);
}

// Checked at compile time; SUCCEED only gives the test a run-time result. MAKELPARAM(-5, 7) stores
// 0xFFFB in the low word; GET_X_LPARAM sign-extends it back to -5, where LOWORD would give 65531.
TEST(Params, PackingKeepsSignedCoordinates) {
  static_assert(GET_X_LPARAM(MAKELPARAM(-5, 7)) == -5);
  static_assert(GET_Y_LPARAM(MAKELPARAM(-5, -32768)) == -32768);
  static_assert(GET_WHEEL_DELTA_WPARAM(MAKEWPARAM(MK_CONTROL, -120)) == -120);
  static_assert(GET_KEYSTATE_WPARAM(MAKEWPARAM(MK_CONTROL, -120)) == MK_CONTROL);
  static_assert(LOWORD(MAKELPARAM(1366, 768)) == 1366 && HIWORD(MAKELPARAM(1366, 768)) == 768);
  SUCCEED();
}

}  // namespace
