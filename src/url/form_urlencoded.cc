/*
 * Cuts the input at each "&" and then at the first "=", and decodes name and value only after the
 * cuts, so an escaped "%26" or "%3D" stays data instead of splitting.
 */
#include "url/form_urlencoded.h"

#include <algorithm>

#include "text/utf8.h"
#include "url/percent_encode_set.h"

namespace quorvix::url {

namespace {

std::string decodeFormText(std::string_view text) {
  std::string spaced(text);
  // Done before percent-decoding, so that "%2B" still ends up as a literal plus.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return text::repairUtf8(percentDecode(spaced));
}

}  // namespace

std::vector<FormPair> parseFormUrlencoded(std::string_view input) {
  std::vector<FormPair> pairs;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view sequence = input.substr(start, end - start);
    if (!sequence.empty()) {
      const std::size_t equals = sequence.find('=');
      // Without "=", the npos length takes the whole sequence: "a" gives name "a" and an empty
      // value.
      const std::string_view name = sequence.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
      pairs.push_back({decodeFormText(name), decodeFormText(value)});
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace quorvix::url
