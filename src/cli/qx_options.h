#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::cli {

struct QxOptions {
  bool json = false;
  bool copy = false;
  bool list = false;
  bool names = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;
  std::string usageError;  // set when the arguments make no sense
};

// Options come before the words; "--" ends them, so that a line may itself
// begin with "-". A word that is exactly "-" stands for standard input.
QxOptions parseQxOptions(std::span<const std::string_view> args);

std::string_view qxUsage();

}  // namespace quorvix::cli
