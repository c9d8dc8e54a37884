// The demo school over HTTPS: bad requests get the envelope with a non-200 code and
// never take the server down; files honour Range; faults and token expiry behave.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "support/demo_server.h"

namespace {

// headers collects every header line as received, status line included, each ending in CRLF.
struct Reply {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string headers;
  std::string body;
};

// Used both for the body and for the header lines; returning the full count keeps the transfer
// going.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// method: "GET", "HEAD", "POST" (form body), "PUT"; mime: a multipart form instead of a body.
Reply Fetch(const DemoServer& server, const std::string& method, const std::string& path, const std::string& body = "",
            const std::vector<std::string>& headers = {}, curl_mime* (*mime)(CURL*, const std::string&) = nullptr) {
  Reply r;
  CURL* h = curl_easy_init();
  const std::string url = server.BaseUrl() + path;
  const std::string ca = server.CaFile();
  curl_slist* list = nullptr;
  // Header lines are sent in order; an empty list leaves curl's own headers unchanged.
  for (const auto& line : headers) list = curl_slist_append(list, line.c_str());
  curl_mime* form = nullptr;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Append);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.headers);
  // HEAD asks only for the head, so body stays empty while headers fill.
  if (method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (method == "POST" && mime != nullptr) {
    // The body string is handed to the form builder as the file's content instead of being sent as
    // a url-encoded form.
    form = mime(h, body);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, form);
  } else if (method == "POST" || method == "PUT") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    // The body is set as for a POST and only the method name is replaced, so PUT carries the same
    // form; any other method string is sent as a GET.
    if (method == "PUT") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
  }
  r.result = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  // Freed only after perform, since curl reads the form and header list while sending; freeing a
  // null form does nothing.
  curl_mime_free(form);
  curl_slist_free_all(list);
  curl_easy_cleanup(h);
  return r;
}

std::string TokenOf(const Reply& login) {
  const std::string key = "\"token\":\"";
  const size_t at = login.body.find(key);
  if (at == std::string::npos) return {};
  // Yields the 32 characters after the key, or an empty string without a token; callers check for
  // size 32.
  return login.body.substr(at + key.size(), 32);
}

// A multipart form whose part "file" holds `content`.
curl_mime* FilePart(CURL* h, const std::string& content) {
  curl_mime* form = curl_mime_init(h);
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, "file");
  curl_mime_data(part, content.data(), content.size());
  curl_mime_filename(part, "a.png");
  return form;
}

class DemoServerHttpTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Tokens live 2 s here; TokensExpire waits 2100 ms to outlast them.
    server_ = std::make_unique<DemoServer>(std::vector<std::string>{"--token-ttl", "2"});
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(server_);
    // Each test starts from whatever the clear route resets, so faults set by one test do not
    // reach the next.
    server_->Admin("/admin/clear");
  }
  std::string Login() {
    return TokenOf(Fetch(*server_, "POST", "/api/login", "username=zhangsan&password=Xuexi2026"));
  }
  // The signed path (without the server address) of a paid file.
  static std::string Signed(const std::string& path) {
    // SignedUrl gives a full address; its base is checked and stripped because Fetch adds the base
    // again. A failed check uses EXPECT, since ASSERT cannot stop a function that returns a value.
    const std::string url = server_->SignedUrl(path);
    EXPECT_EQ(url.rfind(server_->BaseUrl(), 0), 0u) << path;
    return url.substr(server_->BaseUrl().size());
  }
  static inline std::unique_ptr<DemoServer> server_;
};

TEST_F(DemoServerHttpTest, BadRequestsGetAnEnvelopeWithAnErrorCode) {
  // Every case below must answer with an envelope whose code is not 200: wrong method, missing or
  // malformed fields, a missing token, a path-like class id, a non-integer duration, an empty
  // nickname, a non-multipart upload, an unknown route, a missing vid and an escaped NUL.
  const std::string token = Login();
  ASSERT_EQ(token.size(), 32u);
  const struct {
    const char* method;
    std::string path;
    std::string body;
  } cases[] = {
      {"GET", "/api/login", ""},
      {"PUT", "/api/login", "username=zhangsan&password=Xuexi2026"},
      {"POST", "/api/login", ""},
      {"POST", "/api/login", "username=zhangsan"},
      {"POST", "/api/login", "%%%&&&===&username"},
      {"POST", "/api/login", "username=zhangsan&password=%ZZ"},
      {"POST", "/api/login/smslogin", "mobile=15000000000&code=123456"},
      {"POST", "/api/sms/sendCallByTts", "mobile=1380013800x"},
      {"POST", "/api/user/myClass", "classId=10101"},
      {"POST", "/api/user/myClass", "token=" + token},
      {"POST", "/api/user/myClass", "token=" + token + "&classId=../../etc"},
      {"POST", "/api/user/learnProgress", "token=" + token + "&lessonId=10101001&learnedDuration=1e3"},
      {"POST", "/api/user/learnProgress", "token=" + token + "&lessonId=10101001"},
      {"POST", "/api/user/updateInfo", "token=" + token + "&nickname="},
      {"POST", "/api/user/changeAvatar?token=" + token, "not multipart"},
      {"POST", "/api/nothing/here", "a=b"},
      {"GET", "/api/Apibook/playAuth", ""},
      {"GET", "/api/Apibook/playUri?vid=%00", ""},
  };
  for (const auto& c : cases) {
    const Reply r = Fetch(*server_, c.method, c.path, c.body);
    ASSERT_EQ(r.result, CURLE_OK) << c.path;
    // rfind at 0 is a prefix test: the body must begin as an envelope.
    EXPECT_EQ(r.body.rfind("{\"code\":", 0), 0u) << c.method << " " << c.path << " " << c.body << " -> " << r.body;
    // No 200 code anywhere in the body.
    EXPECT_EQ(r.body.find("\"code\":200"), std::string::npos) << c.path << " " << c.body << " -> " << r.body;
  }
  // Still serving.
  EXPECT_EQ(Login().size(), 32u);
}

TEST_F(DemoServerHttpTest, OversizedUploadsAreCapped) {
  const std::string token = Login();
  // A 3 MiB file, under what the transport lets in, so the upload route itself must refuse it with
  // a 400 envelope.
  const Reply big = Fetch(*server_, "POST", "/api/user/changeAvatar?token=" + token,
                          "\x89PNG\r\n\x1a\n" + std::string(3 * 1024 * 1024, 'x'), {}, &FilePart);
  EXPECT_NE(big.body.find("\"code\":400"), std::string::npos) << big.body;
  const Reply huge = Fetch(*server_, "POST", "/api/user/changeAvatar?token=" + token,
                           std::string(9 * 1024 * 1024, 'x'), {}, &FilePart);
  // 9 MiB may be cut before curl finishes sending, so a failed transfer counts as well as a 413.
  EXPECT_TRUE(huge.result != CURLE_OK || huge.status == 413) << huge.status << " " << huge.body;
  EXPECT_EQ(Login().size(), 32u);
}

TEST_F(DemoServerHttpTest, TokensExpire) {
  const std::string token = Login();
  const std::string body = "token=" + token + "&classId=10101&isOld=0";
  EXPECT_NE(Fetch(*server_, "POST", "/api/user/myClass", body).body.find("\"code\":200"), std::string::npos);
  // 100 ms past the 2-second lifetime set for the suite.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const Reply expired = Fetch(*server_, "POST", "/api/user/myClass", body);
  EXPECT_EQ(expired.body, R"({"code":401,"msg":"登录已过期，请重新登录"})");
}

TEST_F(DemoServerHttpTest, HandoutsHonourRange) {
  const std::string handout = Signed("/files/handouts/1010101.pdf");
  const Reply whole = Fetch(*server_, "GET", handout);
  ASSERT_EQ(whole.status, 200);
  // The whole handout is 64 KiB = 65536 bytes.
  ASSERT_EQ(whole.body.size(), 64u * 1024);
  EXPECT_NE(whole.headers.find("Content-Length: 65536"), std::string::npos);
  // From byte 40960 to the end: 65536 - 40960 = 24576 bytes, answered 206 with range 40960-65535.
  const Reply rest = Fetch(*server_, "GET", handout, "", {"Range: bytes=40960-"});
  EXPECT_EQ(rest.status, 206);
  EXPECT_NE(rest.headers.find("Content-Range: bytes 40960-65535/65536"), std::string::npos) << rest.headers;
  EXPECT_EQ(rest.body, whole.body.substr(40960));

  const Reply streamed = Fetch(*server_, "GET", Signed("/files/stream/1010103.pdf"));
  EXPECT_EQ(streamed.status, 200);
  // The streamed file is sent without a Content-Length, and still arrives whole at 420 KiB.
  EXPECT_EQ(streamed.headers.find("Content-Length"), std::string::npos) << streamed.headers;
  EXPECT_EQ(streamed.body.size(), 420u * 1024);
  EXPECT_EQ(Fetch(*server_, "GET", Signed("/files/handouts/1010103.pdf")).status, 404);  // only streamed
  EXPECT_EQ(Fetch(*server_, "GET", Signed("/files/handouts/nope.pdf")).status, 404);

  const Reply bench = Fetch(*server_, "HEAD", "/files/big/bench.bin");
  // 209715200 bytes is 200 MiB, learned from the head alone.
  EXPECT_NE(bench.headers.find("Content-Length: 209715200"), std::string::npos) << bench.headers;
  // Starting 10 bytes before the end, 209715200 - 209715190 leaves exactly 10 bytes.
  const Reply tail = Fetch(*server_, "GET", "/files/big/bench.bin", "", {"Range: bytes=209715190-"});
  EXPECT_EQ(tail.body.size(), 10u);
}

std::string HeaderOf(const Reply& r, const std::string& name) {
  // The leading CRLF makes the match start a header line, never the status line; the match is
  // case-sensitive, expects exactly one space, and takes the first header of that name.
  const std::string key = "\r\n" + name + ": ";
  const size_t at = r.headers.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  // The value runs to the end of that line; an absent header gives an empty string.
  return r.headers.substr(start, r.headers.find("\r\n", start) - start);
}

// Every file route: validators on the whole reply, a range that If-Range keeps or drops,
// and a range at the end answered 416 with the size.
TEST_F(DemoServerHttpTest, FilesCarryValidatorsAndHonourIfRange) {
  const std::string lesson = "/vod/media/5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c/";
  const std::string paths[] = {Signed("/files/handouts/1010101.pdf"), Signed("/files/stream/1010103.pdf"),
                               "/files/big/5000.bin", "/files/img/cover.png", Signed(lesson + "seg_00001.ts"),
                               Signed(lesson + "index.m3u8")};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // The validators of the whole reply are the ones every later request is checked against.
    const Reply whole = Fetch(*server_, "GET", path);
    ASSERT_EQ(whole.status, 200);
    const std::string etag = HeaderOf(whole, "ETag"), modified = HeaderOf(whole, "Last-Modified");
    ASSERT_EQ(etag.front(), '"');
    ASSERT_NE(modified.find(" GMT"), std::string::npos);
    const std::string size = std::to_string(whole.body.size());
    // For a 65536-byte file the first case expects "bytes 10-65535/65536"; the suffix -5 is the
    // last 5 bytes; 2-4 is 3 bytes, hence substr(2, 3).
    struct Case {
      std::vector<std::string> headers;
      long status;
      std::string body, range;
    } cases[] = {
        {{"Range: bytes=10-"}, 206, whole.body.substr(10), "bytes 10-" + std::to_string(whole.body.size() - 1) + "/" + size},
        {{"Range: bytes=-5", "If-Range: " + etag}, 206, whole.body.substr(whole.body.size() - 5), ""},
        {{"Range: bytes=2-4", "If-Range: " + modified}, 206, whole.body.substr(2, 3), "bytes 2-4/" + size},
        {{"Range: bytes=10-", "If-Range: \"stale\""}, 200, whole.body, ""},
        {{"Range: bytes=10-", "If-Range: W/" + etag}, 200, whole.body, ""},
        {{"Range: bytes=10-", "If-Range: Thu, 01 Jan 1970 00:00:00 GMT"}, 200, whole.body, ""},
        {{"Range: bytes=" + size + "-"}, 416, "", "bytes */" + size},
        {{"Range: bytes=" + size + "-" + size + "0"}, 416, "", "bytes */" + size},
    };
    for (const Case& c : cases) {
      const Reply r = Fetch(*server_, "GET", path, "", c.headers);
      EXPECT_EQ(r.status, c.status) << c.headers[0];
      // Compared with == so a failure prints the byte count instead of whole bodies.
      EXPECT_TRUE(r.body == c.body) << c.headers[0] << " got " << r.body.size() << " bytes";
      if (!c.range.empty()) {
        EXPECT_EQ(HeaderOf(r, "Content-Range"), c.range) << c.headers[0];
      }
      // Every reply, partial or refused, carries the same ETag as the whole one.
      EXPECT_EQ(HeaderOf(r, "ETag"), etag);
    }
  }
  // An empty generated file answers at once, and its only range is unsatisfiable.
  for (const char* path : {"/files/big/0.bin", "/files/big/00.bin"}) {
    const Reply empty = Fetch(*server_, "GET", path);
    EXPECT_EQ(empty.status, 200) << path;
    EXPECT_TRUE(empty.body.empty()) << path;
    // With size 0, bytes=0- starts at the size and so is unsatisfiable.
    EXPECT_EQ(Fetch(*server_, "GET", path, "", {"Range: bytes=0-"}).status, 416) << path;
  }
}

TEST_F(DemoServerHttpTest, FaultsHitMatchingPathsForTheirCount) {
  // Drop after 1000 bytes, once, for paths under /files/handouts/.
  ASSERT_EQ(server_->Admin("/admin/fault?prefix=/files/handouts/&kind=drop&count=1&value=1000"),
            R"({"code":200,"msg":"ok"})");
  const std::string handout = Signed("/files/handouts/1010101.pdf");
  const Reply cut = Fetch(*server_, "GET", handout);
  // The reply promised 65536 bytes and delivered 1000, so curl reports a partial file.
  EXPECT_EQ(cut.result, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body.size(), 1000u);
  // The fault's single use is spent, so the next fetch is whole.
  EXPECT_EQ(Fetch(*server_, "GET", handout).body.size(), 65536u);

  server_->Admin("/admin/fault?prefix=/api/login&kind=404&count=1");
  EXPECT_EQ(Fetch(*server_, "POST", "/api/login", "username=zhangsan&password=Xuexi2026").status, 404);
  server_->Admin("/admin/fault?prefix=/api/login&kind=delay&count=1&value=300");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Login().size(), 32u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // An unknown kind is refused with the bad fault envelope.
  EXPECT_EQ(server_->Admin("/admin/fault?prefix=/api&kind=explode&count=1"), R"({"code":400,"msg":"bad fault"})");
}

TEST_F(DemoServerHttpTest, SlowBodiesArriveWholeAtTheirRate) {
  const std::string handout = Signed("/files/handouts/1010101.pdf");
  const Reply normal = Fetch(*server_, "GET", handout);
  ASSERT_EQ(normal.body.size(), 65536u);
  // A rate of 0 is refused.
  EXPECT_EQ(server_->Admin("/admin/fault?prefix=/files/handouts/&kind=slow&count=1&value=0"),
            R"({"code":400,"msg":"bad fault"})");
  // 64 KiB at 32 KiB a second, then its second half at the same rate: never sooner than
  // the rate allows, and the same bytes.
  ASSERT_EQ(server_->Admin("/admin/fault?prefix=/files/handouts/&kind=slow&count=2&value=32768"),
            R"({"code":200,"msg":"ok"})");
  // 65536 bytes at 32768 a second need 2 s; 1800 ms leaves slack for timing.
  auto start = std::chrono::steady_clock::now();
  const Reply slow = Fetch(*server_, "GET", handout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
  EXPECT_EQ(slow.result, CURLE_OK);
  EXPECT_TRUE(slow.body == normal.body);
  start = std::chrono::steady_clock::now();
  // The second use of the fault: 32768 bytes need 1 s, checked against 900 ms.
  const Reply part = Fetch(*server_, "GET", handout, "", {"Range: bytes=32768-"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(part.status, 206);
  EXPECT_TRUE(part.body == normal.body.substr(32768));
  // A reply made in memory (the API's) is paced as well.
  const std::string form = "username=zhangsan&password=Xuexi2026";
  const Reply login = Fetch(*server_, "POST", "/api/login", form);
  ASSERT_GT(login.body.size(), 200u);
  ASSERT_EQ(server_->Admin("/admin/fault?prefix=/api/login&kind=slow&count=1&value=100"), R"({"code":200,"msg":"ok"})");
  start = std::chrono::steady_clock::now();
  const Reply slowLogin = Fetch(*server_, "POST", "/api/login", form);
  // At 100 bytes a second each byte takes 10 ms, so a 300-byte body needs at least 3000 ms,
  // checked as 2800; the size above 200 keeps this bound at 1800 ms or more.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(login.body.size() * 10 - 200));
  EXPECT_EQ(slowLogin.result, CURLE_OK);
  EXPECT_EQ(slowLogin.body.size(), login.body.size());
}

TEST_F(DemoServerHttpTest, AvatarNamesCannotLeaveTheirFolder) {
  // curl resolves a plain ../ in the address before sending, so that case reaches the school as
  // another path; the %2F forms arrive as written. Any status but 200 passes.
  for (const char* path : {"/files/avatar/..%2Fschool.db", "/files/avatar/../school.db", "/files/img/..%2Fschool.png"}) {
    const Reply r = Fetch(*server_, "GET", path);
    EXPECT_NE(r.status, 200) << path;
  }
}

// A JSON string field of a reply ("file_url", "FileURL", "playUrl", "img").
std::string FieldOf(const std::string& body, const std::string& key) {
  // Finds the first "key":" written with no space; the value ends at the next quote, so a value
  // with an escaped quote is cut short, and an absent key gives an empty string.
  const std::string open = "\"" + key + "\":\"";
  const size_t at = body.find(open);
  if (at == std::string::npos) return {};
  const size_t start = at + open.size();
  return body.substr(start, body.find('"', start) - start);
}

// Paid files are served only at the signed, expiring addresses the replies hand out.
TEST_F(DemoServerHttpTest, PaidFilesNeedTheSignedAddressesOfTheReplies) {
  const std::string base = server_->BaseUrl();
  // The handout address comes from the course reply, not from SignedUrl, so the address handed to
  // clients must work as is.
  const std::string course = Fetch(*server_, "POST", "/api/user/myCourse", "token=" + Login()).body;
  const std::string handoutUrl = FieldOf(course, "file_url");
  ASSERT_EQ(handoutUrl.rfind(base + "/files/", 0), 0u) << course;
  const std::string handout = handoutUrl.substr(base.size());
  EXPECT_EQ(Fetch(*server_, "GET", handout).status, 200);

  const std::string plain = "5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c", aes = "3a4b5c6d7e8f90a1b2c3d4e5f6a7b8c9";
  auto playInfo = [&](const std::string& vid) {
    // The play auth comes from the admin route here; the lambda returns the playlist path without
    // the base.
    const std::string auth = server_->Admin("/admin/vod/playauth?vid=" + vid);
    const std::string info =
        Fetch(*server_, "GET", "/vod/cn-shanghai/playInfo?vid=" + vid + "&playAuth=" + auth, "", {"X-Vod-App-Key: k"}).body;
    return FieldOf(info, "playUrl").substr(base.size());
  };
  // Segments and the key resolve against the signed playlist address.
  const std::string playlist = playInfo(aes);
  // Everything up to and including the last slash, so relative names resolve against the signed
  // folder.
  const std::string folder = playlist.substr(0, playlist.rfind('/') + 1);
  EXPECT_EQ(Fetch(*server_, "GET", playlist).status, 200);
  EXPECT_EQ(Fetch(*server_, "GET", folder + "enc.key").body.size(), 16u);
  EXPECT_EQ(Fetch(*server_, "GET", folder + "seg_00000.ts").status, 200);
  // The encrypted lesson exists only encrypted: no plain MP4, no download address.
  EXPECT_EQ(Fetch(*server_, "GET", folder + aes + ".mp4").status, 404);
  EXPECT_NE(Fetch(*server_, "GET", "/api/Apibook/playUri?vid=" + aes).body.find("\"code\":403"), std::string::npos);
  const std::string fileUrl = FieldOf(Fetch(*server_, "GET", "/api/Apibook/playUri?vid=" + plain).body, "FileURL");
  ASSERT_EQ(fileUrl.rfind(base, 0), 0u);
  EXPECT_EQ(Fetch(*server_, "HEAD", fileUrl.substr(base.size())).status, 200);

  std::string tampered = handout;
  // The character just before the last slash is the end of the segment before the file name;
  // flipping it between '0' and '1' (anything else becomes '0') always changes it.
  const size_t sig = tampered.rfind('/') - 1;
  tampered[sig] = tampered[sig] == '0' ? '1' : '0';
  // Cut to the same length as the encrypted lesson's folder, for grafting in the forbidden list.
  const std::string plainFolder = playInfo(plain).substr(0, folder.size());
  const std::string forbidden[] = {
      "/files/handouts/1010101.pdf",                      // unsigned
      "/files/stream/1010103.pdf",
      "/vod/media/" + aes + "/enc.key",
      "/vod/media/" + plain + "/index.m3u8",
      "/files/video/" + plain + ".mp4",
      tampered,                                            // signature changed
      handout.substr(0, handout.rfind('/')) + "/1010102.pdf",  // another file under this file's token
      // one lesson's token on another lesson's files
      "/vod/media/" + aes + plainFolder.substr(plainFolder.find(plain) + plain.size()) + "enc.key",
      "/vod/media/" + plain + folder.substr(folder.find(aes) + aes.size()) + "seg_00000.ts",
      "/files/handouts/9999999999.00000000000000000000000000000000/1010101.pdf",  // forged far expiry
  };
  // Every forbidden path must get 403, not 404, so refusal comes before any lookup of the file.
  for (const std::string& path : forbidden) EXPECT_EQ(Fetch(*server_, "GET", path).status, 403) << path;
}

std::string ReadFile(const std::string& path) {
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
  // callers' size checks catch.
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every lesson has its own video id; lessons whose videos play the same prepared media
// (lessons 4 and 8 of class 10101: the one-minute media) both stream and download it.
TEST_F(DemoServerHttpTest, EachLessonHasItsOwnVideoIdPlayingItsMedia) {
  const std::string token = Login();
  std::set<std::string> videos;
  size_t lessons = 0;
  std::string fourth, eighth;
  // Walks four classes, requiring each lesson's video to equal its high_video, counting lessons
  // and noting the videos of lessons 10101004 and 10101008.
  for (const char* classId : {"10101", "10102", "10103", "10104"}) {
    const Reply reply = Fetch(*server_, "POST", "/api/user/myClass", "token=" + token + "&classId=" + classId + "&isOld=0");
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(reply.body.c_str()).HasParseError()) << reply.body;
    ASSERT_EQ(doc["code"].GetInt(), 200) << classId;
    for (const auto& lesson : doc["data"]["lessons"].GetArray()) {
      const std::string id = lesson["id"].GetString(), video = lesson["video"].GetString();
      EXPECT_EQ(video, lesson["high_video"].GetString()) << id;
      videos.insert(video);
      ++lessons;
      if (id == "10101004") fourth = video;
      if (id == "10101008") eighth = video;
    }
  }
  // The set has one entry per distinct id, so equal sizes mean no two lessons share a video id.
  EXPECT_EQ(videos.size(), lessons);
  ASSERT_FALSE(fourth.empty());
  ASSERT_FALSE(eighth.empty());
  ASSERT_NE(fourth, eighth);

  const std::string base = server_->BaseUrl();
  // Read straight from the assets folder, to compare with what the routes serve.
  const std::string media = server_->AssetsDir() + "/media/5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c/";
  const std::string mp4 = ReadFile(media + "5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c.mp4");
  const std::string segment = ReadFile(media + "seg_00001.ts");
  ASSERT_GT(mp4.size(), 1000u);
  ASSERT_FALSE(segment.empty());
  std::set<std::string> playAuths;
  for (const std::string& vid : {fourth, eighth}) {
    SCOPED_TRACE(vid);
    // Streamed: the school's play auth opens play info, whose playlist names the segments.
    const std::string auth = FieldOf(Fetch(*server_, "GET", "/api/Apibook/playAuth?vid=" + vid).body, "playauth");
    ASSERT_FALSE(auth.empty());
    playAuths.insert(auth);
    const std::string info =
        Fetch(*server_, "GET", "/vod/cn-shanghai/playInfo?vid=" + vid + "&playAuth=" + auth, "", {"X-Vod-App-Key: k"}).body;
    // Both lessons report the 60-second duration of the shared media.
    EXPECT_NE(info.find("\"duration\":60.0"), std::string::npos) << info;
    const std::string playlist = FieldOf(info, "playUrl");
    ASSERT_EQ(playlist.rfind(base + "/vod/media/" + vid + "/", 0), 0u) << info;
    const Reply list = Fetch(*server_, "GET", playlist.substr(base.size()));
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("seg_00001.ts"), std::string::npos);
    // The playlist's folder without the base, to fetch a segment relative to it.
    const std::string folder = playlist.substr(base.size(), playlist.rfind('/') + 1 - base.size());
    EXPECT_TRUE(Fetch(*server_, "GET", folder + "seg_00001.ts").body == segment);

    // Downloaded: the address is named after the video and carries the media's bytes,
    // whole and by range.
    const std::string uri = Fetch(*server_, "GET", "/api/Apibook/playUri?vid=" + vid).body;
    const std::string fileUrl = FieldOf(uri, "FileURL");
    ASSERT_EQ(fileUrl.rfind(base + "/vod/media/" + vid + "/", 0), 0u) << uri;
    // The address ends with the vid followed by .mp4.
    ASSERT_EQ(fileUrl.substr(fileUrl.size() - vid.size() - 4), vid + ".mp4");
    EXPECT_NE(uri.find("\"Size\":" + std::to_string(mp4.size())), std::string::npos) << uri;
    const std::string path = fileUrl.substr(base.size());
    EXPECT_TRUE(Fetch(*server_, "GET", path).body == mp4);
    const Reply tail = Fetch(*server_, "GET", path, "", {"Range: bytes=1000-"});
    EXPECT_EQ(tail.status, 206);
    EXPECT_TRUE(tail.body == mp4.substr(1000));
    // Only the video's own name is served from its folder.
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    // The media's own file name is served only from the fourth lesson's folder; from the eighth's
    // it is 404.
    EXPECT_EQ(Fetch(*server_, "GET", dir + "5b1f0c2a9e3d4f6a8c7b1e2d3f4a5b6c.mp4").status, vid == fourth ? 200 : 404);
  }
  // Two videos get two different play auths.
  EXPECT_EQ(playAuths.size(), 2u);
  // Unknown videos have nothing, even when named like a media folder's files.
  EXPECT_NE(Fetch(*server_, "GET", "/api/Apibook/playUri?vid=0123456789abcdef0123456789abcdef").body.find("\"code\":404"),
            std::string::npos);
  // Signed, yet still 404 because no such media folder exists.
  EXPECT_EQ(Fetch(*server_, "GET", Signed("/vod/media/nope/index.m3u8")).status, 404);
}

TEST(DemoServerAdminTest, AdminApiNeedsTheSwitch) {
  // A server of its own, started with admin routes switched off.
  DemoServer server({"--no-admin"});
  ASSERT_TRUE(server.Start());
  for (const char* path : {"/admin/code?mobile=13800138000", "/admin/fault?prefix=/api&kind=500&count=1"}) {
    const Reply r = Fetch(server, "GET", path);
    EXPECT_EQ(r.status, 404) << path;
  }
  // The API still answers with HTTP 200 even for wrong credentials, since the envelope carries the
  // error code.
  EXPECT_EQ(Fetch(server, "POST", "/api/login", "username=a&password=b").status, 200);
}

TEST_F(DemoServerHttpTest, WebPagesAreServedAtTheRoot) {
  // QALM_SOURCE_DIR comes from the build; the test is skipped when the page is not in the source
  // tree.
  const auto page = std::filesystem::path(QALM_SOURCE_DIR) / "server/web/Tiku/index/index.html";
  if (!std::filesystem::exists(page)) GTEST_SKIP() << "no question bank page";
  EXPECT_EQ(Fetch(*server_, "GET", "/Tiku/index/index.html").status, 200);
}

}  // namespace
