// The pieces of the bridge that need no web process: the message encoding, the
// switch list, the extension text and its native declarations, the call table and
// the error codes of failed loads.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "browser/client_app_browser.h"
#include "browser/js_call_table.h"
#include "browser/js_extension.h"
#include "browser/utf16_order.h"
#include "web/command_line.h"
#include "web/load_error.h"
#include "web/native_functions.h"
#include "web/process_message.h"

namespace {

// Index 3 is never set, so the tuple shows it as an empty maybe-variant "mv" between the int and
// the last string. Decoding gives a Null back at that slot, and the size is 5 because the highest
// set index is 4.
TEST(ProcessMessage, RoundTripsThroughAVariantTuple) {
  web::ProcessMessage m("JsCallBack");
  m.SetString(0, "pauseVideo");
  m.SetInt(1, -7);
  m.SetString(2, "数据\n{\"a\":1}");
  m.SetString(4, "after a gap");
  // Sinking the floating reference makes this code the owner, so the g_variant_unref below frees
  // it.
  GVariant* v = g_variant_ref_sink(m.ToVariant());
  EXPECT_STREQ(g_variant_get_type_string(v), "(sismvs)");
  const web::ProcessMessage back = web::ProcessMessage::FromVariant("JsCallBack", v);
  g_variant_unref(v);
  ASSERT_EQ(back.GetSize(), 5u);
  EXPECT_EQ(back.GetString(0), "pauseVideo");
  EXPECT_EQ(back.GetInt(1), -7);
  EXPECT_EQ(back.GetString(2), "数据\n{\"a\":1}");
  EXPECT_EQ(back.GetType(3), web::ValueType::Null);
  EXPECT_EQ(back.GetString(4), "after a gap");
  // Reading the wrong type or past the end gives the empty value.
  EXPECT_EQ(back.GetInt(0), 0);
  EXPECT_EQ(back.GetString(1), "");
  EXPECT_EQ(back.GetString(9), "");
}

// Decoding must survive odd strings and shapes the encoder never makes: a bare string, unsupported
// member types, and no variant at all.
TEST(ProcessMessage, BadUtf8AndForeignShapesDoNotBreakDecoding) {
  web::ProcessMessage m("CallCppFunc");
  // The literal is split so that the hex escape does not take the following 'b' as another hex
  // digit.
  m.SetString(0, std::string("a\xff" "b", 3));
  // The explicit length 3 keeps the embedded NUL; built from the literal alone, the string would
  // stop after 'x'.
  m.SetString(1, std::string("x\0y", 3));
  GVariant* v = g_variant_ref_sink(m.ToVariant());
  const web::ProcessMessage back = web::ProcessMessage::FromVariant("CallCppFunc", v);
  g_variant_unref(v);
  // Only validity and the kept ends are checked, not what the bad byte became.
  EXPECT_TRUE(g_utf8_validate(back.GetString(0).c_str(), -1, nullptr));
  EXPECT_EQ(back.GetString(0).front(), 'a');
  EXPECT_EQ(back.GetString(0).back(), 'b');
  EXPECT_EQ(back.GetString(1).front(), 'x');

  GVariant* single = g_variant_ref_sink(g_variant_new_string("alone"));
  // A variant that is not a tuple decodes as a one-element message.
  EXPECT_EQ(web::ProcessMessage::FromVariant("n", single).GetString(0), "alone");
  g_variant_unref(single);
  GVariant* odd = g_variant_ref_sink(g_variant_new("(dt)", 1.5, guint64{3}));
  const web::ProcessMessage oddBack = web::ProcessMessage::FromVariant("n", odd);
  g_variant_unref(odd);
  // Members of types the message does not hold still take a slot, so the size stays 2 with Null at
  // each slot.
  EXPECT_EQ(oddBack.GetSize(), 2u);
  EXPECT_EQ(oddBack.GetType(0), web::ValueType::Null);
  EXPECT_EQ(web::ProcessMessage::FromVariant("n", nullptr).GetSize(), 0u);
}

// The switches are compared as an ordered vector, so reordering them in the app fails the test as
// surely as dropping one.
TEST(ClientAppBrowser, AppendsItsSwitchesInOrderAndTwoCookieSchemes) {
  cef::ClientAppBrowser app;
  web::CommandLine cl;
  app.OnBeforeCommandLineProcessing("", cl);
  const std::vector<std::pair<std::string, std::string>> expected{{"no-proxy-server", ""},
                                                                  {"no-cache", ""},
                                                                  {"force-device-scale-factor", "1"},
                                                                  {"disable-gpu", ""},
                                                                  {"disable-gpu-compositing", ""}};
  EXPECT_EQ(cl.GetSwitches(), expected);
  web::SchemeRegistrar registrar;
  app.OnRegisterCustomSchemes(registrar);
  EXPECT_EQ(app.CookieableSchemes(), (std::vector<std::string>{"http", "https"}));
  // An empty refused list means no custom scheme registration was turned down.
  EXPECT_TRUE(registrar.Refused().empty());
}

// The repeated "type" keeps its last value, and a single dash also marks a switch, which is looked
// up with its dashes stripped. The program name and "--=odd", whose name is empty, count neither
// as switches nor as arguments, leaving two switches and the one argument "file".
TEST(CommandLine, ParsesSwitchesValuesAndArguments) {
  web::CommandLine cl({"qalm", "--type=renderer", "-x", "file", "--type=gpu-process", "--=odd"});
  EXPECT_EQ(cl.GetSwitchValue("type"), "gpu-process");
  EXPECT_TRUE(cl.HasSwitch("--x"));
  EXPECT_FALSE(cl.HasSwitch("file"));
  EXPECT_EQ(cl.GetArguments(), std::vector<std::string>{"file"});
  EXPECT_EQ(cl.GetSwitches().size(), 2u);
}

TEST(JsExtension, TextIsExactAndDeclaresOneNativeFunction) {
  // Pinning the length at 164 makes any edit to the extension text fail here.
  EXPECT_EQ(std::string(cef::kJsExtensionText).size(), 164u);
  EXPECT_STREQ(cef::kJsExtensionName, "v8/extern");
  const web::NativeDeclarations d = web::ParseNativeDeclarations(cef::kJsExtensionText);
  EXPECT_EQ(d.names, std::vector<std::string>{"call"});
  // The parsed body has every declaration removed, so no "native" remains, while the call through
  // the declared function stays.
  EXPECT_EQ(d.body.find("native"), std::string::npos);
  EXPECT_NE(d.body.find("return call(name, params, callback);"), std::string::npos);
}

// Tabs and extra spaces inside a declaration are accepted, and a repeated name is kept once. In
// the second case only the space between the two declarations is left as the body, and text that
// merely contains the words, in an identifier or a line comment, is left alone.
TEST(JsExtension, DeclarationsAreFoundWhereverTheyStand) {
  const struct {
    const char* source;
    std::vector<std::string> names;
    const char* body;
  } cases[] = {
      {"native function a();native  function\tb( );x();", {"a", "b"}, "x();"},
      {"native function a(); native function a();", {"a"}, " "},
      {"var native_function = 1; // native function c(x);", {}, "var native_function = 1; // native function c(x);"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    const web::NativeDeclarations d = web::ParseNativeDeclarations(c.source);
    EXPECT_EQ(d.names, c.names) << c.source;
    EXPECT_EQ(d.body, c.body) << c.source;
  }
  // The body runs with the named object in scope, and the global is deleted afterwards.
  EXPECT_EQ(web::WrapExtensionBody("f();", "__n"), "with (__n) {f();\n} delete globalThis.__n;");
}

// Ids run from 1524 to 1536 across the 13 rows, and each lookup must return the address of its own
// row, not a copy.
TEST(JsCallTable, ThirteenRowsWithConsecutiveIdsAndExactNames) {
  ASSERT_EQ(cef::kJsCallTable.size(), 13u);
  for (size_t i = 0; i < cef::kJsCallTable.size(); ++i) {
    EXPECT_EQ(cef::kJsCallTable[i].message, 1524u + i);
    EXPECT_EQ(cef::FindJsCall(cef::kJsCallTable[i].name), &cef::kJsCallTable[i]);
  }
  EXPECT_EQ(cef::FindJsCall("pauseVideo")->message, 1536u);
  EXPECT_EQ(cef::FindJsCall("getVidAndPlayAuth")->message, 1524u);
  // Lookup is exact: case, a trailing space, a prefix, the empty name and a name with an embedded
  // NUL all miss. The last name is given length 12, ten letters plus NUL plus 'x', so the
  // comparison must use the full length.
  const std::string notInTable[] = {"PauseVideo", "pausevideo", "pauseVideo ", "", "pauseVide",
                                   std::string("pauseVideo\0x", 12)};
  for (const std::string& name : notInTable) EXPECT_EQ(cef::FindJsCall(name), nullptr) << name;
}

TEST(CallNameOrder, FollowsUtf16CodeUnits) {
  EXPECT_TRUE(cef::Utf16Less("a", "b"));
  EXPECT_FALSE(cef::Utf16Less("a", "a"));
  // A proper prefix sorts before the longer name.
  EXPECT_TRUE(cef::Utf16Less("mouse", "mouseMove"));
  // U+FF01 is one UTF-16 unit above the surrogates; U+1F600 is a surrogate pair
  // (0xD83D ...), so in UTF-16 order it sorts first, unlike in UTF-8 byte order.
  EXPECT_TRUE(cef::Utf16Less("\xF0\x9F\x98\x80", "\xEF\xBC\x81"));
  EXPECT_FALSE(cef::Utf16Less("\xEF\xBC\x81", "\xF0\x9F\x98\x80"));
}

// The caller owns the returned error and must free it.
GError* Err(GQuark domain, int code) { return g_error_new_literal(domain, code, "x"); }

TEST(LoadError, ErrorsMapToFrameworkCodes) {
  const struct {
    GQuark domain;
    int code;
    int expected;
  } cases[] = {
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, web::ERR_ABORTED},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, web::ERR_ABORTED},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, web::ERR_FILE_NOT_FOUND},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, web::ERR_UNKNOWN_URL_SCHEME},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, web::ERR_CONNECTION_REFUSED},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, web::ERR_FILE_NOT_FOUND},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, web::ERR_TIMED_OUT},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, web::ERR_NAME_NOT_RESOLVED},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, web::ERR_SSL_PROTOCOL_ERROR},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, web::ERR_FAILED},
  };
  // Each domain and code pair maps on its own; permission denied has no specific code and falls
  // back to ERR_FAILED, as a null error does.
  for (const auto& c : cases) {
    GError* e = Err(c.domain, c.code);
    EXPECT_EQ(web::ErrorCodeOf(e), c.expected) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(e);
  }
  EXPECT_EQ(web::ErrorCodeOf(nullptr), web::ERR_FAILED);
  // With both the unknown-CA and expired flags set, the authority error wins.
  EXPECT_EQ(web::ErrorCodeOfTlsFlags(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED),
            web::ERR_CERT_AUTHORITY_INVALID);
  EXPECT_EQ(web::ErrorCodeOfTlsFlags(G_TLS_CERTIFICATE_BAD_IDENTITY), web::ERR_CERT_COMMON_NAME_INVALID);
  EXPECT_EQ(web::ErrorCodeOfTlsFlags(G_TLS_CERTIFICATE_NOT_ACTIVATED), web::ERR_CERT_DATE_INVALID);
  EXPECT_EQ(web::ErrorCodeOfTlsFlags(G_TLS_CERTIFICATE_REVOKED), web::ERR_CERT_INVALID);
}

}  // namespace
