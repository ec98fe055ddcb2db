#pragma once

// What one page has told its session about itself, beside the events it
// passes on to the launcher: the snapshots echo the one and honour the other.

#include <cstddef>

namespace quorvix::ui {

struct PageReport {
  double inputSeq = 0;  // the last edit or paste seq taken in
  // The lines of the result body the page shows now.
  std::size_t firstLine = 0;
  std::size_t lineCount = 200;
};

}  // namespace quorvix::ui
