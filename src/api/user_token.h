// The login token sent as "token=" by every request that needs a login.
#pragma once

#include <string>

// Written by the login parse operations on the UI thread before any thread that reads
// it starts, and emptied at logout after those threads are done; read everywhere else.
extern std::string UserToken;
