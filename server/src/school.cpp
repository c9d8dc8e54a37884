// Fixture reader. Unknown keys are ignored; a missing key reads as empty.
#include "school.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

namespace {

using rapidjson::Value;

std::string Str(const Value& o, const char* key) {
  // Missing keys and non-string values read as "", so a number in the fixture silently becomes
  // empty; the length is passed so strings with embedded NULs stay whole.
  const auto it = o.FindMember(key);
  return it != o.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                      : std::string();
}

std::vector<std::string> Strings(const Value& o, const char* key) {
  std::vector<std::string> out;
  const auto it = o.FindMember(key);
  if (it == o.MemberEnd() || !it->value.IsArray()) return out;
  for (const auto& v : it->value.GetArray()) {
    // Non-string elements are skipped, not stored as empty strings.
    if (v.IsString()) out.emplace_back(v.GetString(), v.GetStringLength());
  }
  return out;
}

// Calls fn for each object element of the array under key; a missing key, a non-array or a
// non-object element is skipped without error.
template <typename Fn>
void EachObject(const Value& o, const char* key, Fn fn) {
  const auto it = o.FindMember(key);
  if (it == o.MemberEnd() || !it->value.IsArray()) return;
  for (const auto& v : it->value.GetArray()) {
    if (v.IsObject()) fn(v);
  }
}

// Linear scan returning the first match, so with duplicate ids only the first is ever found; the
// pointer holds while the vector is unchanged.
template <typename T>
const T* ById(const std::vector<T>& list, const std::string& id) {
  for (const auto& item : list) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

bool School::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  rapidjson::Document doc;
  // A top-level value other than an object is reported as bad JSON as well.
  if (doc.Parse(text.str().c_str()).HasParseError() || !doc.IsObject()) {
    error = "bad JSON in " + path;
    return false;
  }
  // Entries are appended to the vectors, so a second call adds to what the first one read.
  EachObject(doc, "exams", [&](const Value& v) { exams.push_back({Str(v, "id"), Str(v, "name")}); });
  EachObject(doc, "teachers", [&](const Value& v) {
    teachers.push_back({Str(v, "id"), Str(v, "name"), Str(v, "title"), Str(v, "main_subject"), Str(v, "avatar"),
                        Str(v, "desc")});
  });
  EachObject(doc, "classes", [&](const Value& v) {
    SchoolClass c{Str(v, "id"), Str(v, "name"), Str(v, "img"), Str(v, "subject_id"), Str(v, "exam_id"),
                  Str(v, "deadline"), Strings(v, "teachers"), {}, {}};
    EachObject(v, "lessons", [&](const Value& l) {
      c.lessons.push_back({Str(l, "id"), Str(l, "sort"), Str(l, "name"), Str(l, "duration"),
                           Str(l, "material_download"), Str(l, "video"), Str(l, "high_video"), Str(l, "csw_id"),
                           Str(l, "finished_time"), Str(l, "media")});
    });
    EachObject(v, "jiangyi", [&](const Value& h) {
      SchoolHandout handout{Str(h, "id"), Str(h, "class_id"), Str(h, "name"), Str(h, "sort"),
                            Str(h, "create_time"), Str(h, "last_time"), Str(h, "is_delete")};
      // kbytes and chunked keep their defaults, 0 and false, unless the fixture gives an int and a
      // bool.
      if (h.HasMember("kbytes") && h["kbytes"].IsInt()) handout.kbytes = h["kbytes"].GetInt();
      if (h.HasMember("chunked") && h["chunked"].IsBool()) handout.chunked = h["chunked"].GetBool();
      c.handouts.push_back(handout);
    });
    classes.push_back(std::move(c));
  });
  EachObject(doc, "gpPackage", [&](const Value& v) {
    SchoolPackage p{Str(v, "id"), Str(v, "exam_id"), Str(v, "name"), Str(v, "img"), Str(v, "deadline"), {}};
    EachObject(v, "subjects", [&](const Value& s) { p.subjects.push_back({Str(s, "subject"), Strings(s, "classes")}); });
    packages.push_back(std::move(p));
  });
  EachObject(doc, "singlePackage",
             [&](const Value& v) { singles.push_back({Str(v, "id"), Str(v, "name"), Str(v, "img")}); });
  EachObject(doc, "accounts", [&](const Value& v) {
    accounts.push_back({Str(v, "id"), Str(v, "username"), Str(v, "salt"), Str(v, "password_pbkdf2"), Str(v, "mobile"),
                        Str(v, "nickname"), Str(v, "realname"), Str(v, "balance"), Str(v, "qq"), Str(v, "email"),
                        Str(v, "address_id"), Str(v, "address"), Str(v, "avatar"), Str(v, "login_time"),
                        Strings(v, "exams"), Strings(v, "packages"), Strings(v, "singles"), Strings(v, "classes")});
  });
  // Only accounts and classes are required; every other section may be absent.
  if (accounts.empty() || classes.empty()) {
    error = "no accounts or classes in " + path;
    return false;
  }
  // Load succeeds only when the video map is consistent as well.
  return MapVideosToMedia(error);
}

bool School::MapVideosToMedia(std::string& error) {
  for (const auto& c : classes) {
    for (const auto& l : c.lessons) {
      // A lesson with no media plays the media named like its video: video "v7" with an empty
      // media maps v7 to v7.
      const std::string& media = l.media.empty() ? l.video : l.media;
      for (const std::string* vid : {&l.video, &l.high_video}) {
        if (vid->empty()) continue;
        // A video id seen again is fine when it names the same media; a later lesson giving "v7"
        // with media "m2" after v7 mapped to v7 fails Load.
        const auto [it, added] = videoMedia_.emplace(*vid, media);
        if (!added && it->second != media) {
          error = "video " + *vid + " names two media (" + it->second + ", " + media + ")";
          return false;
        }
      }
    }
  }
  return true;
}

const SchoolAccount* School::FindAccount(const std::string& username) const {
  for (const auto& a : accounts) {
    // An empty username never matches, even an account whose fixture username is empty.
    if (!username.empty() && a.username == username) return &a;
  }
  return nullptr;
}

const SchoolAccount* School::FindByMobile(const std::string& mobile) const {
  for (const auto& a : accounts) {
    // An empty mobile never matches, so accounts without a number cannot be found this way.
    if (!mobile.empty() && a.mobile == mobile) return &a;
  }
  return nullptr;
}

const SchoolClass* School::FindClass(const std::string& id) const { return ById(classes, id); }
const SchoolTeacher* School::FindTeacher(const std::string& id) const { return ById(teachers, id); }
const SchoolPackage* School::FindPackage(const std::string& id) const { return ById(packages, id); }
const SchoolSingle* School::FindSingle(const std::string& id) const { return ById(singles, id); }
const SchoolExam* School::FindExam(const std::string& id) const { return ById(exams, id); }

const SchoolHandout* School::FindHandout(const std::string& id) const {
  for (const auto& c : classes) {
    // Searches class by class and returns the first handout with that id.
    if (const auto* h = ById(c.handouts, id)) return h;
  }
  return nullptr;
}

std::vector<std::string> School::ClassesOf(const SchoolAccount& account) const {
  // Loose classes come first, then each package's subject classes; duplicates are kept and unknown
  // package ids are skipped.
  std::vector<std::string> out = account.classes;
  for (const auto& pid : account.packages) {
    const SchoolPackage* p = FindPackage(pid);
    if (p == nullptr) continue;
    for (const auto& s : p->subjects) out.insert(out.end(), s.classes.begin(), s.classes.end());
  }
  return out;
}

bool School::OwnsClass(const SchoolAccount& account, const std::string& classId) const {
  // Rebuilds the whole list on each call, so the cost grows with the account's packages.
  for (const auto& id : ClassesOf(account)) {
    if (id == classId) return true;
  }
  return false;
}

const SchoolClass* School::ClassOfLesson(const std::string& lessonId) const {
  for (const auto& c : classes) {
    if (ById(c.lessons, lessonId) != nullptr) return &c;
  }
  return nullptr;
}

bool School::KnownVideo(const std::string& vid) const { return videoMedia_.count(vid) != 0; }

std::string School::MediaOfVideo(const std::string& vid) const {
  const auto it = videoMedia_.find(vid);
  // Empty for an unknown video, the same case in which KnownVideo is false.
  return it == videoMedia_.end() ? std::string() : it->second;
}

bool School::PasswordMatches(const SchoolAccount& account, const std::string& password) {
  constexpr int kIterations = 10000;
  constexpr size_t kBytes = 32;
  // The stored hash must be exactly 64 hex digits; an empty or shorter one fails before any
  // derivation.
  if (account.password_pbkdf2.size() != 2 * kBytes) return false;
  unsigned char derived[kBytes];
  // The salt is used as the raw bytes of the string, not decoded from hex.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(account.salt.data()), static_cast<int>(account.salt.size()),
                        kIterations, EVP_sha256(), kBytes, derived) != 1) {
    return false;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string got;
  // The derived hash is written as lowercase hex, so a stored hash in uppercase never matches.
  for (unsigned char c : derived) {
    got += hex[c >> 4];
    got += hex[c & 15];
  }
  // Constant-time comparison; both lengths are 64 by the size check above.
  return CRYPTO_memcmp(got.data(), account.password_pbkdf2.data(), got.size()) == 0;
}
