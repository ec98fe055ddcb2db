/*
 * Runs JavaScript in Node through temporary files, so tests can compare C++ results with a real
 * engine. runNodeRaw passes a script and its input as they are, while runNodeOnStrings wraps an
 * expression and applies it to a list of strings. Those strings travel as hex digits of their
 * UTF-16 units, one per line, so line breaks and lone surrogates inside them cannot disturb the
 * exchange.
 */
#include "node_oracle.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/utf16.h"

namespace quorvix::testing {

namespace {

// Writes four digits per unit, highest first: "é" becomes 00e9, and an emoji outside the basic
// plane becomes two groups.
std::string toHexUnits(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char16_t unit : text::toUtf16(text)) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  }
  return out;
}

// The inverse of toHexUnits; fewer than four digits left at the end are ignored.
std::string fromHexUnits(std::string_view hex) {
  std::u16string units;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    units += static_cast<char16_t>(std::stoul(std::string(hex.substr(i, 4)), nullptr, 16));
  }
  return text::fromUtf16(units);
}

// The head stops inside an open arrow function, so what follows must be a single expression, which
// can use the input as s. A thrown error becomes an answer such as THROW:TypeError.
constexpr std::string_view kWrapperHead = R"JS(
const lines = require('fs').readFileSync(0, 'latin1').split('\n').filter(l => l.length > 0);
const dec = h => { let s = ''; for (let i = 0; i < h.length; i += 4) s += String.fromCharCode(parseInt(h.substr(i, 4), 16)); return s; };
const enc = s => { let h = ''; for (let i = 0; i < s.length; i++) h += s.charCodeAt(i).toString(16).padStart(4, '0'); return h; };
const out = [];
for (const line of lines) {
  const s = dec(line === '-' ? '' : line);
  let r;
  try { r = String((() => ()JS";
constexpr std::string_view kWrapperTail = R"JS())()); } catch (e) { r = 'THROW:' + e.name; }
  out.push(r.length ? enc(r) : '-');
}
process.stdout.write(out.join('\n') + '\n');
)JS";

}  // namespace

std::string runNodeRaw(std::string_view script, std::string_view input) {
  const TempDir dir;
  writeFile(dir.file("script.js"), script);
  writeFile(dir.file("input"), input);
  const std::string command = "node " + dir.file("script.js") + " < " + dir.file("input") +
                              " > " + dir.file("output");
  const int status = std::system(command.c_str());
  // A failing run is recorded, yet the output is still returned.
  EXPECT_EQ(status, 0) << "node failed: " << command;
  return readFile(dir.file("output"));
}

std::vector<std::string> runNodeOnStrings(std::string_view expression,
                                          const std::vector<std::string>& inputs) {
  // With no input node still prints one line break, which would read as one
  // empty answer.
  if (inputs.empty()) return {};
  std::string script(kWrapperHead);
  script += expression;
  script += kWrapperTail;
  std::string input;
  for (const auto& s : inputs) {
    const std::string hex = toHexUnits(s);
    // Blank lines are filtered out by the script, so an empty string needs a mark of its own.
    input += hex.empty() ? "-" : hex;
    input += '\n';
  }
  const std::string output = runNodeRaw(script, input);
  std::vector<std::string> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    answers.push_back(line == "-" ? std::string() : fromHexUnits(line));
  }
  EXPECT_EQ(answers.size(), inputs.size()) << "node answered a different number of lines";
  // Keeps the result as long as the inputs even after a mismatch, so callers can index both
  // together.
  answers.resize(inputs.size());
  return answers;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, which matters in a
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace quorvix::testing
