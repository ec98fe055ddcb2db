#pragma once

// The application/x-www-form-urlencoded parser of the WHATWG URL Standard:
// what URLSearchParams reads from a query.

#include <string>
#include <string_view>
#include <vector>

namespace quorvix::url {

struct FormPair {
  std::string name;
  std::string value;

  friend bool operator==(const FormPair& a, const FormPair& b) = default;
};

// Pairs in input order, repeated names kept. Sequences are split on "&"
// (empty ones dropped), then at the first "="; "+" reads as a space, escapes
// are decoded to bytes and the bytes read as UTF-8, ill-formed sequences
// becoming U+FFFD. `input` is the query without its leading "?".
std::vector<FormPair> parseFormUrlencoded(std::string_view input);

}  // namespace quorvix::url
