// Storage of the process-wide login token.
#include "api/user_token.h"

std::string UserToken;
