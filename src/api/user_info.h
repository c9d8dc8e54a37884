// The personal information of the logged-in account, as the profile pages show it.
#pragma once

#include <string>

// A plain value owned by the window that shows it.
struct UserInfo {
  std::string id;
  std::string username;
  std::string nickname;
  std::string realname;
  std::string mobile;
  std::string balance;
  std::string token;
  std::string login_time;
  std::string avatar;
  std::string qq;
  std::string email;
  std::string address_id;
  std::string address;
};
