/*
 * Each document becomes one line on node's standard input and gets one line back in the same
 * order, so answers are matched to documents by position. Hexadecimal keeps line feeds inside a
 * document, or inside the pretty text, from being taken for line ends.
 */
#pragma once

// node's JSON.parse and JSON.stringify as the reference for the JSON text
// forms: every document goes over in one run, as UTF-8 in hexadecimal.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::json::testing {

struct NodeJson {
  bool valid = false;
  std::string pretty;   // JSON.stringify(value, null, 2)
  std::string compact;  // JSON.stringify(value)
};

inline std::string toHex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // A plain char may be signed, so without the cast a byte above 0x7F could give a negative
    // index.
    out += kHex[static_cast<unsigned char>(c) >> 4];
    out += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

inline std::string fromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

inline std::vector<NodeJson> nodeJson(const std::vector<std::string>& documents) {
  static constexpr std::string_view kScript = R"JS(
const lines = require('fs').readFileSync(0, 'latin1').split('\n').filter(l => l.length > 0);
const hex = s => Buffer.from(s, 'utf8').toString('hex');
const out = lines.map(line => {
  const text = Buffer.from(line === '-' ? '' : line, 'hex').toString('utf8');
  try {
    const value = JSON.parse(text);
    return 'OK ' + hex(JSON.stringify(value, null, 2)) + ' ' + hex(JSON.stringify(value));
  } catch (e) {
    return 'ERR';
  }
});
process.stdout.write(out.join('\n') + '\n');
)JS";
  std::string input;
  for (const std::string& document : documents) {
    // The script drops blank lines, so an empty document needs a mark; without one, later answers
    // would move up a place.
    input += document.empty() ? "-" : toHex(document);
    input += '\n';
  }
  std::istringstream lines(quorvix::testing::runNodeRaw(kScript, input));
  std::vector<NodeJson> answers;
  for (std::string line; std::getline(lines, line);) {
    NodeJson answer;
    if (line.starts_with("OK ")) {
      // In "OK 31 31" the search from 3 finds the space at 5, and both forms decode to "1".
      const std::size_t space = line.find(' ', 3);
      answer.valid = true;
      answer.pretty = fromHex(std::string_view(line).substr(3, space - 3));
      answer.compact = fromHex(std::string_view(line).substr(space + 1));
    }
    answers.push_back(std::move(answer));
  }
  // With no documents the script still writes a line feed, which reads as one answer and is cut
  // off here. Answers that did not come back are filled in as invalid.
  answers.resize(documents.size());
  return answers;
}

}  // namespace quorvix::json::testing
