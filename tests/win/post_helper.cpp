// Stands for a second start of the program: finds a window by class and title
// and posts it a message. Exit 0 posted, 1 the post failed, 2 no such window.
#include <cstdlib>
#include <string>

#include "win/window.h"

int main(int argc, char** argv) {
  if (argc != 5) return 3;
  win::HWND h = win::FindWindow(argv[1], argv[2]);
  if (!h) return 2;
  const auto message = static_cast<win::UINT>(std::strtoul(argv[3], nullptr, 10));
  const auto wParam = static_cast<win::WPARAM>(std::strtoull(argv[4], nullptr, 10));
  return win::PostMessage(h, message, wParam, 0) ? 0 : 1;
}
