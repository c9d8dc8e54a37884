// main() of every GUI test program: the GUI environment first, then the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/gui_env.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!guitest::StartGui()) {
    std::fprintf(stderr, "no X display could be opened\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
