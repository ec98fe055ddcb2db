#pragma once

// For the clipboard tests that run against a real X server: they run on a
// display of their own only (the x11_clipboard test puts them on a virtual
// one), since on a user's display they would take the clipboard.

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace quorvix::shell {

inline bool ownDisplay() {
  return std::getenv("QUORVIX_TEST_OWN_DISPLAY") != nullptr && std::getenv("DISPLAY") != nullptr &&
         std::system("command -v xclip >/dev/null 2>&1") == 0;
}

inline std::string displayName() {
  return std::getenv("DISPLAY");
}

// Whether the display takes clients within a few seconds. Once, under load,
// the first owner started could not open it yet.
inline bool displayAnswers() {
  for (int tries = 0; tries < 100; ++tries) {
    if (std::system("xdpyinfo >/dev/null 2>&1") == 0) return true;
    usleep(100'000);
  }
  return false;
}

// Some megabytes of text with characters of two and three bytes.
inline std::string megabytesOfText(std::size_t megabytes) {
  std::string text;
  while (text.size() < megabytes << 20) text += "{\"名前\":\"Zoë\",\"n\":12345}\n";
  return text;
}

}  // namespace quorvix::shell
