// Personal information: read, update (persisted), and the avatar upload with the
// stored pictures served back under /files/avatar/.
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>

#include "envelope.h"
#include "form_body.h"
#include "file_response.h"
#include "json_out.h"
#include "profile_store.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "sessions.h"

namespace {

// 2 MiB, that is 2097152 bytes; a file of exactly this size is still accepted.
constexpr size_t kMaxAvatarBytes = 2 * 1024 * 1024;

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so "张三", 6 bytes, counts as 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool Digits(const std::string& s, size_t maxLen) {
  // The empty string passes, so qq and addressId may be left blank.
  if (s.size() > maxLen) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// File extension for a picture recognised by its leading bytes, empty otherwise.
std::string PictureExtension(const std::string& bytes) {
  // Each prefix is compared byte for byte from offset 0 with its given length; content shorter
  // than a prefix never matches it.
  auto starts = [&](const char* magic, size_t n) { return bytes.size() >= n && bytes.compare(0, n, magic, n) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (starts("\xFF\xD8\xFF", 3)) return "jpg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("BM", 2)) return "bmp";
  return {};
}

void MyInfo(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  // A null account means RequireLogin has already answered, so the handler only returns.
  if (a == nullptr) return;
  const Profile p = LoadProfile(ctx, *a);
  // The token field echoes the request's own parameter rather than anything stored.
  JsonOut j;
  j.BeginObject()
      .Field("id", a->id)
      .Field("username", a->username)
      .Field("nickname", p.nickname)
      .Field("realname", p.realname)
      .Field("mobile", p.mobile)
      .Field("balance", a->balance)
      .Field("token", req.get_param_value("token"))
      .Field("login_time", a->login_time)
      .Field("avatar", PublicUrl(ctx, p.avatar))
      .Field("qq", p.qq)
      .Field("email", a->email)
      .Field("address_id", p.address_id)
      .Field("address", p.address)
      .EndObject();
  SetEnvelope(res, kCodeOk, "success", j.Text());
}

void UpdateInfo(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  if (a == nullptr) return;
  // Every field but mobile is overwritten with the request value, so a missing parameter clears
  // it; an empty mobile keeps the stored number.
  Profile p = LoadProfile(ctx, *a);
  const std::string nickname = req.get_param_value("nickname");
  const std::string realname = req.get_param_value("realname");
  const std::string qq = req.get_param_value("qq");
  const std::string addressId = req.get_param_value("addressId");
  const std::string address = req.get_param_value("address");
  const std::string mobile = req.get_param_value("mobile");
  if (nickname.empty()) return SetEnvelope(res, kCodeBadRequest, "昵称不能为空");
  if (CodePoints(nickname) > 20 || CodePoints(realname) > 20) return SetEnvelope(res, kCodeBadRequest, "昵称或姓名过长");
  if (!Digits(qq, 12)) return SetEnvelope(res, kCodeBadRequest, "QQ号格式错误");
  if (!Digits(addressId, 12) || CodePoints(address) > 100) return SetEnvelope(res, kCodeBadRequest, "地址格式错误");
  // A mobile must be exactly 11 digits; Digits alone would also let shorter strings through.
  if (!mobile.empty() && (mobile.size() != 11 || !Digits(mobile, 11))) {
    return SetEnvelope(res, kCodeBadRequest, "手机号格式错误");
  }
  p.nickname = nickname;
  p.realname = realname;
  p.qq = qq;
  p.address_id = addressId;
  p.address = address;
  if (!mobile.empty()) p.mobile = mobile;
  // A failed save is reported as code 503 inside the envelope.
  if (!SaveProfile(ctx, *a, p)) return SetEnvelope(res, 503, "保存失败");
  SetEnvelope(res, kCodeOk, "修改成功");
}

void ChangeAvatar(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const SchoolAccount* a = RequireLogin(ctx, req, res);
  if (a == nullptr) return;
  // Checks go from form shape to emptiness, size and then content signature; the uploaded file
  // name and declared type are never used.
  if (!req.is_multipart_form_data() || !req.has_file("file")) return SetEnvelope(res, kCodeBadRequest, "请选择图片");
  const auto file = req.get_file_value("file");
  if (file.content.empty()) return SetEnvelope(res, kCodeBadRequest, "请选择图片");
  if (file.content.size() > kMaxAvatarBytes) return SetEnvelope(res, kCodeBadRequest, "图片不能超过2MB");
  const std::string ext = PictureExtension(file.content);
  if (ext.empty()) return SetEnvelope(res, kCodeBadRequest, "图片格式不支持");

  // 128 random bits: the name is the picture's only protection, so it cannot be guessed.
  unsigned char rnd[16];
  if (RAND_bytes(rnd, sizeof rnd) != 1) return SetEnvelope(res, 503, "保存失败");
  // The name is "<account id>-<32 hex digits>.<ext>", matching the pattern ServeAvatar is routed
  // on, which serves it back only when the account id is all digits.
  std::string name = a->id + "-";
  for (unsigned char c : rnd) {
    name += "0123456789abcdef"[c >> 4];
    name += "0123456789abcdef"[c & 15];
  }
  name += "." + ext;
  const std::filesystem::path dir = std::filesystem::path(ctx.dataDir) / "avatars";
  std::error_code ec;
  // Errors creating the folder are ignored here; they show up as a failed write instead.
  std::filesystem::create_directories(dir, ec);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
  out.close();
  // Checked after close so errors from the final flush are caught too.
  if (!out) return SetEnvelope(res, 503, "保存失败");

  // The profile keeps the server path; only the reply turns it into a full URL through PublicUrl.
  Profile p = LoadProfile(ctx, *a);
  p.avatar = "/files/avatar/" + name;
  SaveProfile(ctx, *a, p);
  JsonOut j;
  j.BeginObject().Field("img", PublicUrl(ctx, p.avatar)).EndObject();
  SetEnvelope(res, kCodeOk, "上传成功", j.Text());
}

void ServeAvatar(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // The pattern admits only "<digits>-<hex>.<ext>", so the name cannot leave the folder.
  const std::string name = req.matches[1];
  // The route pattern guarantees a dot; "jpg" maps to image/jpeg and the other extensions to
  // image/<ext>, such as image/png.
  const std::string ext = name.substr(name.rfind('.') + 1);
  const auto path = std::filesystem::path(ctx.dataDir) / "avatars" / name;
  if (!ServeDiskFile(req, res, path.string(), ext == "jpg" ? "image/jpeg" : "image/" + ext)) res.status = 404;
}

void RegisterProfileRoutes(httplib::Server& server, ServerContext& ctx) {
  // The upload route below gets kUploadBodyCap while the form routes get kFormBodyCap.
  PostForm(server, "/api/user/myInfo", kFormBodyCap, WithContext(ctx, &MyInfo));
  PostForm(server, "/api/user/updateInfo", kFormBodyCap, WithContext(ctx, &UpdateInfo));
  PostForm(server, "/api/user/changeAvatar", kUploadBodyCap, WithContext(ctx, &ChangeAvatar));
  // Capture group 1 is the whole file name that ServeAvatar reads from req.matches[1].
  server.Get(R"(/files/avatar/([0-9]+-[0-9a-f]{32}\.(png|jpg|gif|bmp)))", WithContext(ctx, &ServeAvatar));
}

// Runs during static initialisation; the value exists only to make that call happen.
const bool registered = RegisterRouteModule("profile", &RegisterProfileRoutes);

}  // namespace
