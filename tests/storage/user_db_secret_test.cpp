// Saved accounts protected by a key in a real Secret Service (run inside a private
// D-Bus session with an unlocked keyring; see the wrapper script).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>

#include "storage/password_protector.h"
#include "storage/user_db.h"
#include "storage_test_util.h"

namespace {

TEST(UserDBSecretServiceTest, KeyLivesInTheServiceNotInAFile) {
  ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs a D-Bus session";
  TempDir data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  ForgetPasswordKeys();
  const std::string path = data / "squser.db";
  const std::string password = "Keyring-Protected-Password";
  {
    UserDB db(path);
    db.SaveUser("grace", password);
    EXPECT_EQ(db.GetPassword("grace"), password);
  }
  const auto rows = RawQuery(path, "select password from user");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind("qalm1:s:", 0), 0u) << rows[0];
  EXPECT_EQ(ReadFileBytes(path).find(password), std::string::npos);
  EXPECT_NE(access(PasswordKeyFilePath().c_str(), F_OK), 0);

  // The key comes back from the service in a fresh process state.
  ForgetPasswordKeys();
  EXPECT_EQ(UserDB(path).GetPassword("grace"), password);
  ForgetPasswordKeys();
}

// Without an unlocked keyring the service cannot keep the key: the key file takes
// over, without waiting for a prompt that nobody answers.
TEST(UserDBLockedKeyringTest, FallsBackToTheKeyFileInBoundedTime) {
  ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs a D-Bus session";
  TempDir data;
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  ForgetPasswordKeys();
  const std::string path = data / "squser.db";
  const auto start = std::chrono::steady_clock::now();
  {
    UserDB db(path);
    db.SaveUser("heidi", "pw-locked");
    EXPECT_EQ(db.GetPassword("heidi"), "pw-locked");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  const auto rows = RawQuery(path, "select password from user");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind("qalm1:f:", 0), 0u) << rows[0];
  EXPECT_EQ(access(PasswordKeyFilePath().c_str(), F_OK), 0);
  ForgetPasswordKeys();
}

}  // namespace
