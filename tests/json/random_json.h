/*
 * Builds a JSON text by recursive descent: document() calls value(), which either picks a scalar
 * or calls object() or array(), and these call value() again with one level less. All of them
 * append to one output string and draw from one generator, so a text depends on the seed and on
 * every draw made before it. The pieces are put together by the grammar of JSON, so the texts are
 * well formed however odd their keys, numbers and escapes are.
 */
#pragma once

// Random JSON texts for the property and differential tests: the keys, the
// escapes and the number forms are drawn from small pools of the cases that
// matter (array-index keys and their near misses, repeated keys, escapes that
// the writer normalises, lone surrogates, numbers of every form), and white
// space is sprinkled between tokens.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::json::testing {

// Successive calls of document() go on from where the generator stands and so give different
// texts. To get the same text again, start a new object with the same seed and make the same calls
// in the same order, with the same depths.
class RandomJson {
 public:
  explicit RandomJson(unsigned seed) : random_(seed) {}

  // A document whose top level is an object or array (or, rarely, a scalar).
  std::string document(int maxDepth = 5) {
    // White space may also stand before and after the whole value, as JSON allows it there.
    std::string out;
    space(out);
    value(out, maxDepth, /*top=*/true);
    space(out);
    return out;
  }

  // A number from 0 to n - 1, since the distribution includes both of its ends. n must be at least
  // 1: for 0 the subtraction would wrap to the largest std::size_t.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

 private:
  // The pool's length is deduced from the array, so entries can be added without changing a count.
  // Entries are equally likely, so repeating one raises its weight.
  template <std::size_t N>
  std::string_view pick(const std::string_view (&pool)[N]) {
    return pool[below(N)];
  }

  void space(std::string& out) {
    // Four of the nine entries are empty, so a little under half of the gaps have no white space.
    // The others use just the four characters JSON permits: space, tab, line feed and carriage
    // return.
    static constexpr std::string_view kSpaces[] = {"", "", "", "", " ", "\n", "\t", "\r\n  ", "  "};
    out += pick(kSpaces);
  }

  void value(std::string& out, int depth, bool top = false) {
    // At the top, 9 draws of 10 give an object or array; further down it is 3 of 12, which keeps
    // the texts from growing too fast.
    const std::size_t kind = below(top ? 10 : 12);
    // At depth 0 a scalar is forced, which ends the recursion. With the default of 5, containers
    // nest at most five deep: the fifth is built at depth 1 and gives its members depth 0.
    if (depth > 0 && kind < (top ? 9u : 3u)) {
      if (below(2) == 0) {
        object(out, depth);
      } else {
        array(out, depth);
      }
      return;
    }
    // One scalar in six is a literal, two are numbers and three are strings.
    switch (below(6)) {
      case 0:
        out += pick(kLiterals);
        break;
      case 1:
      case 2:
        number(out);
        break;
      default:
        string(out);
        break;
    }
  }

  void object(std::string& out, int depth) {
    out += '{';
    // One object in five is empty. The others have 1 to 6 members or, one time in six, 1 to 30.
    // The key pool holds 24 spellings, so an object with 25 or more members is certain to repeat a
    // key.
    const std::size_t members = below(5) == 0 ? 0 : 1 + below(below(6) == 0 ? 30 : 6);
    for (std::size_t i = 0; i < members; ++i) {
      // The comma goes before each member but the first, so none is left trailing, which JSON
      // would reject.
      if (i > 0) out += ',';
      space(out);
      out += '"';
      out += pick(kKeys);
      out += '"';
      space(out);
      out += ':';
      space(out);
      value(out, depth - 1);
      space(out);
    }
    // A member brings its own space on both sides, so just the empty object needs one here to give
    // forms such as "{ }".
    if (members == 0) space(out);
    out += '}';
  }

  void array(std::string& out, int depth) {
    out += '[';
    const std::size_t elements = below(5) == 0 ? 0 : 1 + below(6);
    for (std::size_t i = 0; i < elements; ++i) {
      if (i > 0) out += ',';
      space(out);
      value(out, depth - 1);
      space(out);
    }
    if (elements == 0) space(out);
    out += ']';
  }

  void number(std::string& out) {
    switch (below(4)) {
      case 0:
        // The cast must come before the subtraction, which would wrap in an unsigned type. The
        // range is -1000000 to 999999; a draw of 5 gives -999995.
        out += std::to_string(static_cast<long long>(below(2000000)) - 1000000);
        return;
      case 1:
        // std::to_string writes no leading zeros, so the integer part is valid JSON. The fraction
        // has none either: drawing 12 and 5 gives 12.5, while 12 and 500 gives 12.500, whose zeros
        // a writer has to drop.
        out += std::to_string(below(100000));
        out += '.';
        out += std::to_string(below(100000));
        return;
      // Two of the four draws land here, so half of the numbers come from the pool.
      default:
        out += pick(kNumbers);
        return;
    }
  }

  void string(std::string& out) {
    out += '"';
    const std::size_t pieces = below(4);
    for (std::size_t i = 0; i < pieces; ++i) out += pick(kStringPieces);
    out += '"';
  }

  static constexpr std::string_view kLiterals[] = {"true", "false", "null"};

  // Keys as they stand between the quotes: some are escaped spellings of
  // others ("\u0061" is "a", "\u0031" is "1"), so repeats hide behind escapes.
  static constexpr std::string_view kKeys[] = {
      "a",       "b",          "name",       "id",   "0",       "1",   "2", "10",
      "7",       "4294967294", "4294967295", "01",   "-1",      "1.5", "",  "\\u0061",
      "\\u0031", "é",          "😀",          "k\\n", "\\ud800", "42",  "Z", "_"};

  // Several of these change when read as a double and written back as JavaScript does:
  // 9007199254740993 rounds to 9007199254740992, 1e400 overflows to infinity and is written as
  // null, and -0 is written as 0. Others stand at the borders of exponent form: 1e20 is written
  // out in digits but 1e21 is not, and 0.000001 stays decimal while 0.0000001 becomes 1e-7.
  static constexpr std::string_view kNumbers[] = {"0",
                                                  "-0",
                                                  "1",
                                                  "-1",
                                                  "1.0",
                                                  "-0.0",
                                                  "1e2",
                                                  "1E+2",
                                                  "1e-2",
                                                  "2.50",
                                                  "0.1",
                                                  "0.000001",
                                                  "0.0000001",
                                                  "1e-7",
                                                  "1e21",
                                                  "1e20",
                                                  "123456789012345",
                                                  "1234567890123456",
                                                  "12345678901234567890",
                                                  "9007199254740993",
                                                  "1e400",
                                                  "-1e400",
                                                  "1e-400",
                                                  "-1e-400",
                                                  "5e-324",
                                                  "1.7976931348623157e308",
                                                  "0.30000000000000004",
                                                  "3.14159",
                                                  "-2.5e-5",
                                                  "100.000",
                                                  "0e0",
                                                  "-0e-0",
                                                  "123.456e3",
                                                  "1.5E300",
                                                  "0.1e1",
                                                  "100e-2",
                                                  "99999999999999999999999"};

  static constexpr std::string_view kStringPieces[] = {"hello",
                                                       " ",
                                                       "word",
                                                       "é",
                                                       "日本",
                                                       "😀",
                                                       "𝄞",
                                                       "\\n",
                                                       "\\t",
                                                       "\\\"",
                                                       "\\\\",
                                                       "\\/",
                                                       "\\b",
                                                       "\\f",
                                                       "\\r",
                                                       "\\u0041",
                                                       "\\u00e9",
                                                       "\\u00E9",
                                                       "\\u20AC",
                                                       "\\ud83d\\ude00",
                                                       "\\ud800",
                                                       "\\udc00",
                                                       "\\uDBFF",
                                                       "\\u001f",
                                                       "\\u0000",
                                                       "\\u007f",
                                                       "\\u2028",
                                                       "\u2029",
                                                       "\x7f",
                                                       "'",
                                                       "<>&",
                                                       "\\ud800\\u0041",
                                                       "\\ud83d\\ud83d\\ude00"};

  std::mt19937 random_;
};

}  // namespace quorvix::json::testing
