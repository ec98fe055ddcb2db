#pragma once

// Runs node as the reference implementation of ECMAScript behaviour. Strings
// cross over as UTF-16 code units in hexadecimal, so that every text, lone
// surrogates included, reaches node and comes back exactly.

#include <string>
#include <string_view>
#include <vector>

namespace quorvix::testing {

// Evaluates the JavaScript expression `expression` once per input, with the
// input bound to `s`, and answers String(result) for each. A thrown exception
// answers "THROW:" followed by its name (e.g. "THROW:URIError"). Fails the
// calling test when node cannot be run.
std::vector<std::string> runNodeOnStrings(std::string_view expression,
                                          const std::vector<std::string>& inputs);

// Runs a whole script with `input` on standard input; answers standard output.
std::string runNodeRaw(std::string_view script, std::string_view input);

// A temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);

}  // namespace quorvix::testing
