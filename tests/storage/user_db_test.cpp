// Saved accounts with the key-file protection (run without any D-Bus session, so
// the Secret Service cannot answer).
#include "storage/user_db.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "storage/password_protector.h"
#include "storage_test_util.h"

namespace {

class UserDBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");  // no D-Bus autolaunch either
    ForgetPasswordKeys();
    path_ = data_ / "squser.db";
  }
  void TearDown() override { ForgetPasswordKeys(); }

  TempDir data_;
  std::string path_;
};

TEST_F(UserDBTest, SavesReadsAndDeletesPairs) {
  UserDB db(path_);
  ASSERT_TRUE(db.IsOpened());
  EXPECT_EQ(db.GetPassword("alice"), "");
  db.SaveUser("alice", "s3cret&pw");
  EXPECT_EQ(db.GetPassword("alice"), "s3cret&pw");
  db.SaveUser("alice", "newer");  // a stored password is kept
  EXPECT_EQ(db.GetPassword("alice"), "s3cret&pw");
  EXPECT_EQ(db.GetPassword("Alice"), "");  // letter case makes another account
  db.SaveUser("o'neil", "quote'pw");
  EXPECT_EQ(db.GetPassword("o'neil"), "quote'pw");
  db.DeleteUser("o'neil");
  EXPECT_EQ(db.GetPassword("o'neil"), "");
  EXPECT_EQ(db.GetPassword("alice"), "s3cret&pw");
}

TEST_F(UserDBTest, PasswordIsNotInTheFileAndKeyFileIsPrivate) {
  const std::string password = "Very-Distinct-Password-42";
  {
    UserDB db(path_);
    db.SaveUser("bob", password);
  }
  EXPECT_EQ(ReadFileBytes(path_).find(password), std::string::npos);
  const auto rows = RawQuery(path_, "select username,password from user");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].find(password), std::string::npos);

  struct stat st{};
  ASSERT_EQ(stat(PasswordKeyFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // A fresh process state reads the key back from the file.
  ForgetPasswordKeys();
  EXPECT_EQ(UserDB(path_).GetPassword("bob"), password);
}

TEST_F(UserDBTest, LegacyRowsFirstRowRuleAndUnreadableRows) {
  { UserDB db(path_); }
  RawQuery(path_,
           "insert into user(username,password) values ('carol','plain-old');"
           "insert into user(username,password) values ('carol','second');"
           "insert into user(username,password) values ('dave','qalm1:f:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA');");
  UserDB db(path_);
  EXPECT_EQ(db.GetPassword("carol"), "plain-old");  // plain text of an earlier version, first row wins
  db.DeleteUser("carol");
  EXPECT_TRUE(RawQuery(path_, "select * from user where username='carol'").empty());
  // A protected value that no key opens is no password at all, never the cipher text.
  EXPECT_EQ(db.GetPassword("dave"), "");
}

TEST_F(UserDBTest, UnopenableFileDoesNothing) {
  UserDB db(data_ / "missing/folder/squser.db");
  EXPECT_FALSE(db.IsOpened());
  db.SaveUser("erin", "pw");
  EXPECT_EQ(db.GetPassword("erin"), "");
}

TEST_F(UserDBTest, GetUsesTheSavedAccountsFolder) {
  UserDB::Get().SaveUser("frank", "pw");
  UserDB::Drop();
  EXPECT_EQ(UserDB::Get().GetPassword("frank"), "pw");
  UserDB::Drop();
  EXPECT_EQ(RawQuery(data_ / "qalm/SqUserDB/squser.db", "select username from user"),
            std::vector<std::string>{"frank"});
}

}  // namespace
