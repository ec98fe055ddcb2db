/*
 * Tests compiled regexes in two ways. Direct tests call the interface and check fixed positions,
 * errors and limits. The differential tests encode each case as a line of text, pass all lines to
 * one run of node, rebuild the same notation from Regex and compare the two answers case by case,
 * first for a table written by hand and then for random patterns. Empty matches that node finds
 * inside a surrogate pair are filtered out before the comparison, and patterns refused on purpose
 * are counted against a limit instead of being reported as differences.
 */
#include "regex/regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "regex/replacement.h"
#include "support/node_oracle.h"
#include "text/utf16.h"

namespace quorvix::regex {
namespace {

using text::fromUtf16;
using text::toUtf16;

// ---------------------------------------------------------------------------
// The interface itself.

Match exec(const Regex& regex, std::u16string_view subject, std::size_t start) {
  // The result has two layers: an error on the outside and, inside, an empty optional for a search
  // that found nothing. This helper is for calls that must match, so either case is recorded as a
  // failure.
  auto result = regex.exec(subject, start);
  EXPECT_TRUE(result.has_value());
  EXPECT_TRUE(result && result->has_value());
  return result && *result ? **result : Match{};
}

TEST(RegexTest, ExecStartsAtTheGivenIndex) {
  const auto regex = Regex::compile(u"a(b)?", "");
  ASSERT_TRUE(regex);
  // In xabxa the first a is at 1 and b at 2, so the match spans 1 to 3. From index 2 on, only the
  // last a is left, at 4 with no b after it.
  const Match first = exec(*regex, u"xabxa", 0);
  EXPECT_EQ(first.index, 1u);
  EXPECT_EQ(first.end, 3u);
  ASSERT_EQ(first.captures.size(), 1u);
  EXPECT_EQ(first.captures[0], (CaptureSpan{2, 3}));
  const Match second = exec(*regex, u"xabxa", 2);
  EXPECT_EQ(second.index, 4u);
  // A group that took no part still has its slot, holding nullopt, so captures can be indexed by
  // group number minus one.
  EXPECT_EQ(second.captures[0], std::nullopt);
  // Index 5 is the end of the subject and 6 lies beyond it. Both give no match rather than an
  // error.
  EXPECT_EQ(regex->exec(u"xabxa", 5)->has_value(), false);
  EXPECT_EQ(regex->exec(u"xabxa", 6)->has_value(), false);
}

TEST(RegexTest, StickyMatchesOnlyAtTheIndex) {
  const auto regex = Regex::compile(u"a", "y");
  ASSERT_TRUE(regex);
  EXPECT_FALSE(regex->exec(u"ba", 0)->has_value());
  EXPECT_EQ(exec(*regex, u"ba", 1).index, 1u);
}

TEST(RegexTest, UnicodeModeWorksOnCodePoints) {
  const auto regex = Regex::compile(u".", "u");
  ASSERT_TRUE(regex);
  // An index inside a surrogate pair stands for the pair.
  const Match inside = exec(*regex, u"😀x", 1);
  EXPECT_EQ(inside.index, 0u);
  EXPECT_EQ(inside.end, 2u);
  EXPECT_EQ(advanceIndex(u"😀x", 0, true), 2u);
  EXPECT_EQ(advanceIndex(u"😀x", 0, false), 1u);
  EXPECT_EQ(advanceIndex(u"😀x", 2, true), 3u);
  // A lone surrogate is refused rather than matched differently from
  // JavaScript; without u it is an ordinary code unit.
  const std::u16string lone = u"a\xD800";
  const auto refused = regex->exec(lone, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, MatchErrorKind::IllFormedSubject);
  const auto plain = Regex::compile(u"\\ud800", "");
  EXPECT_EQ(exec(*plain, lone, 0).index, 1u);
}

TEST(RegexTest, ReportsTooMuchBacktracking) {
  const auto regex = Regex::compile(u"(a|aa)+$", "");
  ASSERT_TRUE(regex);
  // Fifty letters can be split into pieces of one and two in more than twenty billion ways, and
  // the final b makes $ fail after each of them, so the search can end early only through the
  // limit.
  const std::u16string subject = std::u16string(50, u'a') + u"b";
  const auto start = std::chrono::steady_clock::now();
  const auto result = regex->exec(subject, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, MatchErrorKind::TooMuchBacktracking);
  // The same with the callouts that repeated groups with captures need.
  const auto withCallouts = Regex::compile(u"^((a)|\\2a)*?$", "");
  ASSERT_TRUE(withCallouts);
  // A repeated group's captures are cleared when an iteration begins, so \2 matches empty text and
  // both alternatives take one a. Forty letters thus give 2 to the power of 40 paths, none of
  // which gets past the exclamation mark.
  const auto limited = withCallouts->exec(std::u16string(40, u'a') + u"!", 0);
  ASSERT_FALSE(limited.has_value());
  EXPECT_EQ(limited.error().kind, MatchErrorKind::TooMuchBacktracking);
}

TEST(RegexTest, DescribesItself) {
  const auto regex = Regex::compile("(?<y>\\d+)-(\\d+)", "gi");
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->groupCount(), 2);
  // The unnamed second group keeps its place as an empty string, so a name's position still gives
  // its group number.
  EXPECT_EQ(regex->groupNames(), (std::vector<std::string>{"y", ""}));
  EXPECT_TRUE(regex->hasNamedGroups());
  EXPECT_EQ(regex->flags().letters(), "gi");
  EXPECT_FALSE(Regex::compile("(a)", "")->hasNamedGroups());
  EXPECT_EQ(Regex::compile("a", "gg").error().message, "the flag 'g' is given twice");
}

TEST(RegexTest, MatchAllAndTest) {
  const auto regex = Regex::compile(u"\\d+", "");
  ASSERT_TRUE(regex);
  // The regex has no g flag and matchAll still returns every match. The digits start at 1, 3 and
  // 6.
  const auto all = matchAll(*regex, u"a1b22c333");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[2].index, 6u);
  EXPECT_EQ(*test(*regex, u"abc"), false);
  EXPECT_EQ(*test(*regex, u"ab5"), true);
}

// Where V8 (node 20) departs from ECMA-262, Regex follows the standard. These
// cases are kept out of the comparison with node.
TEST(RegexTest, FollowsEcma262WhereV8DoesNot) {
  struct Case {
    std::u16string pattern;
    std::string flags;
    std::u16string subject;
    std::vector<std::pair<std::size_t, std::size_t>> matches;
  };
  // In the second case the hyphen is unit 0 and the pair units 1 and 2, so \B holds at 0, 1 and 3,
  // and 2 is no place for a match to start. In the last one s_ is taken in one iteration and an
  // empty match follows at the end.
  const Case kCases[] = {
      // RegExpBuiltinExec advances by code points under u: no match starts
      // between the halves of a pair (V8 reports an empty match at 1).
      {u"(?<!a)", "u", u"😀", {{0, 0}, {2, 2}}},
      {u"\\B", "u", u"-😀", {{0, 0}, {1, 1}, {3, 3}}},
      // A negated class inside a repeated group under v (V8 lets [^a]
      // match "a" here).
      {u"^(?:[^a].){1,}", "v", u"ab", {}},
      {u"(?:[^a]_){0,2}", "v", u"s_", {{0, 2}, {2, 2}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(fromUtf16(c.pattern));
    const auto regex = Regex::compile(c.pattern, c.flags);
    ASSERT_TRUE(regex);
    const auto all = matchAll(*regex, c.subject);
    ASSERT_TRUE(all);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const Match& m : *all) spans.emplace_back(m.index, m.end);
    EXPECT_EQ(spans, c.matches);
  }
}

// ---------------------------------------------------------------------------
// Differential test: the same pattern, flags and subject through node and
// through Regex, compared on every match of the global iteration (positions,
// captures, named groups) and, where a replacement is given, on
// String.prototype.replace.

struct Case {
  std::u16string pattern;
  std::string flags;
  std::u16string subject;
  // Left empty, it makes both sides skip the replace step. The default lets a row of the table
  // stop after the subject.
  std::optional<std::u16string> replacement = std::nullopt;
};

// Writes each UTF-16 unit as four hex digits, high digit first, so U+00E9 is 00e9. Lone surrogates
// survive this way, and spaces and line breaks in the text cannot be taken for the separators of
// the input format. Empty text becomes a hyphen, which dec in the script turns back.
std::string hex(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char16_t unit : text) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  }
  return out.empty() ? "-" : out;
}

// Reads one case per line as pattern, flags, subject and replacement, and prints one line for
// each. An answer is E for a pattern that does not compile, or C followed by a bar, start and end
// for each match, its groups after colons and its named groups after semicolons: (a)|(b) on ab
// gives C|0,1:0-1:u|1,2:u:1-2. Matches are listed with g and d added, for the iteration and the
// group positions, but replace uses the flags as given. ourAnswer must be changed together with
// this format.
constexpr std::string_view kNodeScript = R"JS(
const lines = require('fs').readFileSync(0, 'latin1').split('\n').filter(l => l.length > 0);
const dec = h => { if (h === '-') return ''; let s = ''; for (let i = 0; i < h.length; i += 4) s += String.fromCharCode(parseInt(h.substr(i, 4), 16)); return s; };
const enc = s => { let h = ''; for (let i = 0; i < s.length; i++) h += s.charCodeAt(i).toString(16).padStart(4, '0'); return h || '-'; };
const span = x => x ? x[0] + '-' + x[1] : 'u';
const out = [];
for (const line of lines) {
  const [p, f, s, r] = line.split(' ');
  const P = dec(p), F = f === '-' ? '' : f, S = dec(s);
  let re;
  try { re = new RegExp(P, F); } catch (e) { out.push('E'); continue; }
  const all = new RegExp(P, (F.includes('g') ? F : F + 'g') + (F.includes('d') ? '' : 'd'));
  let text = 'C', count = 0;
  for (const m of S.matchAll(all)) {
    if (++count > 1000) break;
    text += '|' + m.index + ',' + (m.index + m[0].length);
    for (let i = 1; i < m.length; i++) text += ':' + span(m.indices[i]);
    if (m.indices.groups) {
      const named = Object.keys(m.indices.groups).map(k => [enc(k), span(m.indices.groups[k])]);
      named.sort((a, b) => a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
      for (const [k, v] of named) text += ';' + k + '=' + v;
    }
  }
  if (r !== '.') text += '#' + enc(S.replace(re, dec(r)));
  out.push(text);
}
process.stdout.write(out.join('\n') + '\n');
)JS";

std::string spanText(const std::optional<CaptureSpan>& span) {
  return span ? std::to_string(span->begin) + "-" + std::to_string(span->end) : "u";
}

// Our answer in node's notation; "X" for a match error, "E:" and the
// message for a compile error.
std::string ourAnswer(const Case& c) {
  auto regex = Regex::compile(c.pattern, c.flags);
  if (!regex) return "E:" + regex.error().message;
  std::string text = "C";
  // The matcher walks through the matches with the flags as given, where the script has to add g
  // to get the same walk.
  Matcher matcher(*regex, c.subject);
  for (int count = 0;; ++count) {
    auto next = matcher.next();
    if (!next) return "X:" + next.error().message;
    // Both sides stop when they meet match 1001 and keep the first thousand, so long answers are
    // cut at the same point.
    if (!*next || count >= 1000) break;
    const Match& m = **next;
    text += '|' + std::to_string(m.index) + ',' + std::to_string(m.end);
    for (const auto& capture : m.captures) text += ':' + spanText(capture);
    std::vector<std::pair<std::string, std::string>> named;
    const auto& names = regex->groupNames();
    for (std::size_t g = 0; g < names.size(); ++g) {
      // Names are put in hex because the script sorts by the hex form too; with both lists sorted,
      // the order in which the names are stored does not matter. Unnamed groups are left out, and
      // names[g] belongs to captures[g].
      if (!names[g].empty()) named.emplace_back(hex(toUtf16(names[g])), spanText(m.captures[g]));
    }
    std::sort(named.begin(), named.end());
    for (const auto& [k, v] : named) text += ';' + k + '=' + v;
  }
  if (c.replacement) {
    auto replaced = replace(*regex, c.subject, *c.replacement);
    if (!replaced) return "X:" + replaced.error().message;
    text += '#' + hex(*replaced);
  }
  return text;
}

// Constructs PCRE2 cannot express and that Regex refuses on purpose.
bool isDeliberateRefusal(const std::string& answer) {
  // The refusal is recognized by words in its message. If that wording changes, such cases turn up
  // as differences, and so do refusals with other texts, such as a pattern that is too large.
  return answer.starts_with("E:") && (answer.find("not supported") != std::string::npos ||
                                      answer.find("bounded length") != std::string::npos ||
                                      answer.find("one fixed length") != std::string::npos);
}

// The case in one line, line breaks shown as escapes.
std::string describe(const Case& c) {
  std::string out =
      "/" + fromUtf16(c.pattern) + "/" + c.flags + " on \"" + fromUtf16(c.subject) + "\"";
  std::string escaped;
  for (const char ch : out) {
    if (ch == '\n') {
      escaped += "\\n";
    } else if (ch == '\r') {
      escaped += "\\r";
    } else {
      escaped += ch;
    }
  }
  return escaped;
}

// V8 also tries match starts between the two halves of a surrogate pair
// under u and v, and so finds empty matches there, which ECMA-262's
// RegExpBuiltinExec (advancing by code points) never does. Those matches are
// taken out of node's answer, and with them its replacement result.
std::string withoutMidPairMatches(const std::string& answer, const Case& c) {
  // Only Unicode mode is affected, and only an answer starting with C has matches to filter;
  // errors and a missing line pass through unchanged.
  if (c.flags.find_first_of("uv") == std::string::npos || answer.empty() || answer[0] != 'C') {
    return answer;
  }
  const auto midPair = [&](std::size_t i) {
    // The position i is inside a pair when a high surrogate stands before it and a low one at it.
    // The test for i greater than 0 comes first because i - 1 would wrap around.
    return i > 0 && i < c.subject.size() && c.subject[i - 1] >= 0xD800 &&
           c.subject[i - 1] <= 0xDBFF && c.subject[i] >= 0xDC00 && c.subject[i] <= 0xDFFF;
  };
  std::string out = "C";
  bool removed = false;
  std::size_t pos = 1;
  std::size_t hash = answer.find('#');
  const std::size_t end = hash == std::string::npos ? answer.size() : hash;
  while (pos < end) {
    std::size_t next = answer.find('|', pos + 1);
    // The last match has no bar after it, so its end is the hash of the replacement part or the
    // end of the answer.
    if (next == std::string::npos || next > end) next = end;
    const std::string match = answer.substr(pos, next - pos);  // "|a,b..."
    const std::size_t comma = match.find(',');
    const std::size_t index = std::stoul(match.substr(1, comma - 1));
    // stoul stops at the first character that is no digit, so in |1,3:u the text after the comma
    // is read as 3 and the groups are ignored.
    const std::size_t stop = std::stoul(match.substr(comma + 1));
    if (index == stop && midPair(index)) {
      removed = true;
    } else {
      out += match;
    }
    pos = next;
  }
  if (!removed) return answer;
  // For (?<!a) on one emoji, C|0,0|1,1|2,2 becomes C|0,0|2,2#?. The question mark stands in for a
  // replacement result that included the removed matches.
  return out + "#?";
}

struct Outcome {
  int compared = 0;
  int refused = 0;
  int midPair = 0;
  std::vector<std::string> refusals;
  std::vector<std::string> differences;
};

Outcome compareWithNode(const std::vector<Case>& cases) {
  // All cases go through one node process. Nothing but the order links an answer to its case, so
  // each input line must give exactly one output line.
  std::string input;
  for (const Case& c : cases) {
    input += hex(c.pattern) + ' ' + (c.flags.empty() ? "-" : c.flags) + ' ' + hex(c.subject) + ' ' +
             (c.replacement ? hex(*c.replacement) : ".") + '\n';
  }
  const std::string output = testing::runNodeRaw(kNodeScript, input);
  std::istringstream lines(output);
  Outcome outcome;
  for (const Case& c : cases) {
    std::string expected;
    // If node printed too few lines, expected stays empty. That equals no answer of ours, since
    // those begin with C, E or X, so the case does not pass as agreeing.
    std::getline(lines, expected);
    std::string ours = ourAnswer(c);
    ++outcome.compared;
    const std::string filtered = withoutMidPairMatches(expected, c);
    if (filtered != expected) {
      ++outcome.midPair;
      expected = filtered;
      // Our answer loses its replacement part in the same way, as the filtered one has only the
      // mark to compare. If there is no hash, find returns npos and substr keeps the whole text.
      ours = ours.substr(0, ours.find('#')) + "#?";
    }
    // Node's E carries no message, so it is enough that both sides reject the pattern.
    const bool bothFail = expected == "E" && ours.starts_with("E:");
    if (bothFail || expected == ours) continue;
    // A refusal counts as such only where node accepts the pattern; otherwise the check above has
    // already taken it as agreement.
    if (expected != "E" && isDeliberateRefusal(ours)) {
      ++outcome.refused;
      outcome.refusals.push_back(describe(c) + ": " + ours);
      continue;
    }
    outcome.differences.push_back(describe(c) + ": node " + expected + " ours " + ours);
  }
  return outcome;
}

// Every difference fails the test, while refusals are allowed up to maxRefused and printed even
// when the test passes, so a rise within the limit can be seen.
void expectAgreement(const std::vector<Case>& cases, int maxRefused = 0) {
  const Outcome outcome = compareWithNode(cases);
  EXPECT_EQ(outcome.compared, static_cast<int>(cases.size()));
  for (const auto& d : outcome.differences) ADD_FAILURE() << d;
  EXPECT_LE(outcome.refused, maxRefused);
  for (const auto& r : outcome.refusals) std::cout << "refused: " << r << "\n";
}

// Each row is pattern, flags, subject and, where replace is to be compared, a replacement. The
// expected result is not written down, as node supplies it. The rows listed under errors have an
// empty subject, since both sides are to fail before matching begins.
std::vector<Case> handPicked() {
  const std::optional<std::u16string> none;
  return {
      // Literals and escapes, with and without u.
      {u"abc", "", u"xabcabc"},
      {u"a.c", "", u"abc a\nc a\rc a\u2028c a\u2029c a\u0085c"},
      {u"a.c", "s", u"a\nc a\rc"},
      {u"\\x41\\u0042\\u{43}", "",
       u"ABC ABuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"},
      {u"\\u{43}", "", u"u{43} " + std::u16string(43, u'u')},
      {u"\\u{1F600}", "u", u"x\U0001F600"},
      {u"\\ud83d\\ude00", "u", u"x\U0001F600"},
      {u"\\ud83d", "", u"x\U0001F600"},
      {u"\\cJ\\cj", "", u"\n\n"},
      {u"\\c", "", u"\\c"},
      {u"\\c1", "", u"\\c1"},
      {u"\\0", "", u"a\u0000b"},
      {u"\\01\\08", "", u"\u0001\u00008"},
      {u"\\377\\400", "", u"\u00ff\u00200"},
      {u"\\8\\9", "", u"89"},
      {u"\\t\\n\\v\\f\\r", "", u"\t\n\v\f\r"},
      {u"\\/\\a\\q\\-", "", u"/aq-"},
      {u"\\k", "", u"k"},
      {u"\\k<a>", "", u"k<a>"},
      {u"\\p{L}", "", u"p{L}"},
      {u"a{", "", u"a{"},
      {u"a{1,", "", u"a{1,"},
      {u"a{,5}", "", u"a{,5}"},
      {u"}]", "", u"}]"},
      {u"\\x4", "", u"x4"},
      {u"\\u12", "", u"u12"},
      {u"x\U0001F600+", "", u"x\U0001F600\xDE00"},
      {u"x\U0001F600+", "u", u"x\U0001F600\U0001F600"},
      // Classes.
      {u"[abc]+", "", u"xxabcbaxcab"},
      {u"[^abc]+", "", u"abxyzc d"},
      {u"[a-z0-9_]+", "", u"Hello_World 42"},
      {u"[\\d-z]+", "", u"1-z x"},
      {u"[a-\\d]+", "", u"a-1 b"},
      {u"[]", "", u"abc"},
      {u"[^]+", "", u"a\nb\rc"},
      {u"[\\b]", "", u"a\bb"},
      {u"[\\c1\\c_]", "", u"\u0011\u001f"},
      {u"[\\c]", "", u"\\c"},
      {u"[\\w-]+", "", u"a-b c"},
      {u"[a\\-z]+", "", u"a-z b"},
      {u"[--a]+", "", u"-.a b"},
      {u"[\\s\\S]+", "", u"a\n b"},
      {u"[\\0-\\x1f]", "", u"\u0005"},
      {u"[\\u{1F600}-\\u{1F64F}]", "u", u"a\U0001F601\U0001F650"},
      {u"[\U0001F600]", "", u"\U0001F600"},
      {u"[\U0001F600]", "u", u"\U0001F600"},
      {u"[^a]", "u", u"\U0001F600a"},
      {u"[\\8]", "", u"8"},
      {u"[\\1]", "", u"\u0001"},
      {u"[\\B]", "", u"B"},
      {u"[\\k]", "", u"k"},
      {u"[.]", "", u"a.b"},
      // Class escapes and white space.
      {u"\\d+", "", u"a123\u0661b"},
      {u"\\D+", "", u"12ab34"},
      {u"\\w+", "", u"h\u00e9llo wor_ld"},
      {u"\\W+", "", u"a!@#b"},
      {u"\\s+", "", u"a \t\n\v\f\r\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000\ufeffb"},
      {u"\\s", "", u"\u180e\u200b\u0085"},
      {u"\\S+", "", u"a\u00a0b c"},
      {u"\\w", "i", u"\u017f\u212a"},
      {u"\\w", "iu", u"\u017f\u212a"},
      {u"\\W", "iu", u"sS\u017fkK\u212a!"},
      {u"[\\W]", "iu", u"sS\u017f!"},
      {u"[^\\W]", "iu", u"s\u017f!"},
      // Dot with u and astral characters.
      {u"^.$", "", u"\U0001F600"},
      {u"^.$", "u", u"\U0001F600"},
      {u"^..$", "", u"\U0001F600"},
      {u".", "gu", u"a\U0001F600b"},
      // Anchors.
      {u"^a", "", u"ab\nab"},
      {u"^a", "m", u"ab\nab\rab\r\nab\u2028ab\u2029ab\u0085ab"},
      {u"b$", "", u"ab\nab\n"},
      {u"b$", "m", u"ab\nab\rab\r\nab\u2028ab"},
      {u"$", "", u"a\n"},
      {u"^", "gm", u"a\n\nb\r\n"},
      {u"$", "gm", u"a\n\nb\r\n"},
      {u"^$", "m", u"a\n\nb"},
      {u"^|$", "g", u"ab"},
      // Word boundaries.
      {u"\\bfoo\\b", "", u"foo foobar afoo foo_ foo."},
      {u"\\Boo\\B", "", u"foo fooo"},
      {u"\\b", "g", u"ab cd"},
      {u"\\B", "g", u"ab cd"},
      {u"\\b\\w+\\b", "", u"\u00e9t\u00e9"},
      {u"\\bs", "i", u"\u017f s"},
      {u"\\bs", "iu", u"\u017f s"},
      {u"k\\b", "iu", u"\u212a\u212a k"},
      // Groups, names and backreferences.
      {u"(a)(b)?(c)", "", u"ac abc"},
      {u"(?:a)(b)", "", u"ab"},
      {u"(?<year>\\d{4})-(?<month>\\d\\d)", "", u"2024-05 1999-12"},
      {u"(?<\u00e9t\u00e9>x)", "", u"x"},
      {u"(?<\\u0061b>x)\\k<ab>", "", u"xx"},
      {u"(?<\U0001D49C>.)", "", u"q"},
      {u"(?<\\u{1D49C}>.)", "", u"q"},
      {u"(a)\\1", "", u"aa ab"},
      {u"(a)|\\1b", "", u"b"},
      {u"\\1(a)", "", u"aa"},
      {u"(a\\1)", "", u"aa"},
      {u"(a\\1)+", "", u"aaa"},
      {u"(?:\\1(a))+", "", u"aaaa"},
      {u"\\k<n>(?<n>a)", "", u"aa"},
      {u"(?<n>a)\\k<n>", "", u"aa"},
      {u"(\\w+)\\s\\1", "", u"hello hello world"},
      {u"(a)|(b)", "g", u"ab"},
      {u"((a)|b)+", "", u"ab"},
      {u"(?:(a)|b)+", "", u"ab"},
      {u"(?:(a)|b)+", "", u"ba"},
      {u"(?:(a)|(b))+", "", u"abab"},
      {u"(?:(a)|b\\1)+$", "", u"ab"},
      {u"(?:(a)|b\\1)+$", "", u"aba"},
      {u"(?:(a)|b)+\\1", "", u"abb"},
      {u"(?:a(b?)|c)+", "", u"ac"},
      {u"(?:(b?)|c)+", "", u"bc"},
      {u"(?:(x)|y(z)?)+", "", u"xyzy"},
      {u"((a)|(b))*", "", u"aab"},
      {u"(?:(?:(a)|b)c)+", "", u"acbc"},
      {u"(z)((a+)?(b+)?(c))*", "", u"zaacbbbcac"},
      {u"(?:(a)|(?:(b)|c))+", "", u"abc"},
      {u"(?:(?=(\\w))\\1,)*", "", u"a,b,c"},
      {u"(\\d+)(?:,(\\d+))*", "", u"1,2,3"},
      {u"(a)?b\\1", "", u"b ab aba"},
      // Quantifiers and empty iterations.
      {u"a*", "g", u"baa"},
      {u"a*?", "g", u"aa"},
      {u"a+?b", "", u"aaab"},
      {u"a{2}", "g", u"aaaaa"},
      {u"a{2,}", "", u"aaaaa"},
      {u"a{2,3}", "g", u"aaaaaaa"},
      {u"a{2,3}?", "g", u"aaaaaaa"},
      {u"a{0}", "g", u"aa"},
      {u"(a){0}", "", u"a"},
      {u"(a*)*", "", u"b"},
      {u"(a*)+", "", u"b"},
      {u"(a*)+", "", u"aa"},
      {u"(a|)+", "", u"aa"},
      {u"(|a)+", "", u"aa"},
      {u"(|a)*", "", u"aa"},
      {u"(?:|a)*", "", u"aa"},
      {u"(?:|b)*", "", u"b"},
      {u"(a?)*", "", u""},
      {u"(a?)+", "", u""},
      {u"(a?\?)+", "", u"a"},
      {u"(?:a?\?)+", "", u"a"},
      {u"(?:a?\?){1,3}", "", u"a"},
      {u"(a?){2,3}", "", u"a"},
      {u"(a?){2}", "", u"a"},
      {u"^(?:()|b){2}$", "", u"b"},
      {u"(?:(a?)|b)+", "g", u"b"},
      {u"(?:(a?)|b)+\\1", "", u"bb"},
      {u"(?:(a?)|b){2,}", "", u"bb"},
      {u"(a*)*b", "", u"aab"},
      {u"(a*?)*?b", "", u"aab"},
      {u"(?:a*)*", "g", u"aab"},
      {u"(x?)*y", "", u"xxy"},
      {u"(\\b)*a", "", u"a"},
      {u"(?:^)*a", "", u"a"},
      {u"(?:$)+", "", u"a"},
      {u"(?:a|b)*?c", "", u"abac"},
      {u"(a+|b+)*c", "", u"aabbc"},
      {u"(a|ab)(c|bcd)(d*)", "", u"abcd"},
      {u"((a)|b)*?c", "", u"abc"},
      {u"(?:(a)*)*", "", u"aa"},
      {u"(a{0,2})*", "", u"aaaaa"},
      {u"(?:(a)|b){3}", "", u"aba"},
      {u"(a)+", "", u"aaa"},
      {u"(a)+?", "", u"aaa"},
      {u"(?:a|b)+", "g", u"abcab"},
      {u"x*", "gu", u"\U0001F600"},
      {u"", "g", u"ab"},
      {u"", "gu", u"\U0001F600x"},
      {u"", "g", u"\U0001F600x"},
      {u"(?:)", "gy", u"ab"},
      {u"a", "gy", u"aab"},
      {u"a", "y", u"ba"},
      {u"a|b", "gy", u"abcab"},
      // Alternation.
      {u"a|ab", "", u"ab"},
      {u"ab|a", "", u"ab"},
      {u"(a|ab)(c|bcd)", "", u"abcd"},
      {u"|a", "g", u"a"},
      // Lookarounds.
      {u"a(?=b)", "", u"ac ab"},
      {u"a(?!b)", "", u"ab ac"},
      {u"(?=(a+))a*b\\1", "", u"baaabac"},
      {u"(?=(a+?))(\\1ab)", "", u"aaab"},
      {u"(?!(a)b)\\1", "", u"ac"},
      {u"(?<=\\$)\\d+", "", u"$12 and 34"},
      {u"(?<!\\$)\\b\\d+", "", u"$12 and 34"},
      {u"(?<=\\$|USD )\\d+", "g", u"USD 5 $7 E8"},
      {u"(?<=(?:\\$|USD ))\\d+", "g", u"USD 5 $7 E8"},
      {u"(?<=\\d{1,3})x", "g", u"1x 123x x"},
      {u"(?<=^|,)\\w", "g", u"a,b, c"},
      {u"(?<=(a))b", "", u"ab"},
      {u"(?<=(\\d)(\\d))x", "", u"12x"},
      {u"(?<=a(?=b)b)c", "", u"abc"},
      {u"(?<=\\ba)b", "", u"ab cab"},
      {u"(?<=.)", "g", u"ab"},
      {u"(?<=.)x", "u", u"\U0001F600x"},
      {u"(?<=\\p{L})\\d", "u", u"a1 \u00e92"},
      {u"(?<![a-z])\\d", "g", u"a1 2"},
      {u"(?<=a*)b", "", u"aab"},
      {u"(?<=(\\d+)(\\d+))$", "", u"1053"},
      {u"(?<=\\1(a))b", "", u"aab"},
      {u"(?=a)*b", "", u"b"},
      {u"(?=(a))?a", "", u"a"},
      {u"(?=(a)){2}a", "", u"a"},
      {u"(?!a)+b", "", u"b"},
      // Case-insensitive matching.
      {u"abc", "i", u"ABC aBc"},
      {u"[a-z]+", "i", u"Hello WORLD"},
      {u"[^a-z]+", "i", u"Hello 12 W"},
      {u"\u00e9", "i", u"\u00c9"},
      {u"\u03c3", "i", u"\u03a3\u03c2\u03c3"},
      {u"\u03c2", "i", u"\u03a3\u03c2\u03c3"},
      {u"\u00df", "i", u"\u1e9e\u00df SS"},
      {u"\u00df", "iu", u"\u1e9e\u00df SS"},
      {u"k", "i", u"kK\u212a"},
      {u"k", "iu", u"kK\u212a"},
      {u"\u212a", "i", u"kK\u212a"},
      {u"\u212a", "iu", u"kK\u212a"},
      {u"s", "i", u"sS\u017f"},
      {u"s", "iu", u"sS\u017f"},
      {u"\u017f", "i", u"sS\u017f"},
      {u"i", "i", u"iI\u0130\u0131"},
      {u"i", "iu", u"iI\u0130\u0131"},
      {u"\u0131", "i", u"iI\u0131"},
      {u"\u00b5", "i", u"\u00b5\u03bc\u039c"},
      {u"\u01c5", "i", u"\u01c4\u01c5\u01c6"},
      {u"\u1f80", "i", u"\u1f80\u1f88"},
      {u"\u1f80", "iu", u"\u1f80\u1f88"},
      {u"[\u00e0-\u00e5]", "i", u"\u00c0\u00c5\u00c6"},
      {u"[a-z]", "i", u"\u212a\u017f"},
      {u"[a-z]", "iu", u"\u212a\u017f"},
      {u"[^k]", "i", u"\u212a"},
      {u"[^k]", "iu", u"\u212aK"},
      {u"\U00010400", "iu", u"\U00010428"},
      {u"\U00010400", "i", u"\U00010428"},
      {u"(a)\\1", "i", u"aA Aa"},
      {u"(\u00e9)\\1", "i", u"\u00e9\u00c9"},
      {u"(\u03c3)\\1\\1", "i", u"\u03c3\u03a3\u03c2"},
      {u"(k)\\1", "i", u"k\u212a kK"},
      {u"(k)\\1", "iu", u"k\u212a kK"},
      {u"(s)\\1", "i", u"s\u017f sS"},
      {u"(s)\\1", "iu", u"s\u017f sS"},
      {u"(\u00df)\\1", "iu", u"\u00df\u1e9e"},
      {u"(\u00df)\\1", "i", u"\u00df\u1e9e"},
      {u"(?<x>a)\\k<x>", "i", u"aA"},
      {u"(\\w+) \\1", "i", u"Hello HELLO"},
      {u"(\U00010400)\\1", "iu", u"\U00010400\U00010428"},
      // Unicode properties.
      {u"\\p{L}+", "u", u"abc\u00e9\u4e2d 12"},
      {u"\\p{Lu}", "gu", u"aBc\u00c9"},
      {u"\\p{Lu}", "giu", u"aBc\u00c9"},
      {u"\\P{Lu}", "giu", u"aB"},
      {u"[^\\P{Lu}]", "giu", u"aB"},
      {u"\\p{Ll}", "gv", u"aBc"},
      {u"\\p{Ll}", "giv", u"aBc"},
      {u"\\P{Ll}", "giv", u"aBc1"},
      {u"\\p{Script=Greek}+", "u", u"abc\u03b1\u03b2\u03b3"},
      {u"\\p{sc=Latn}+", "u", u"abc\u03b1"},
      {u"\\p{scx=Grek}", "gu", u"\u0342a\u03b1"},
      {u"\\p{General_Category=Nd}+", "u", u"12\u0661x"},
      {u"\\p{gc=Lu}", "gu", u"aB"},
      {u"\\p{Nd}", "gu", u"1\u0967"},
      {u"\\P{L}+", "u", u"ab12!c"},
      {u"\\p{Any}", "gu", u"a\U0001F600"},
      {u"\\p{ASCII}+", "u", u"abc\u00e9"},
      {u"\\p{Assigned}", "gu", u"a\u0378"},
      {u"\\p{Emoji}", "gu", u"a\U0001F600#"},
      {u"\\p{White_Space}+", "u", u"a \u00a0\u0085b"},
      {u"\\p{Alpha}", "gu", u"a1"},
      {u"\\p{digit}", "u", u"1"},
      {u"\\p{L&}", "u", u"a"},
      {u"\\p{WSpace}", "u", u" "},
      {u"\\p{letter}", "u", u"a"},
      {u"\\p{Script=greek}", "u", u"a"},
      {u"\\p{sc=Hrkt}", "u", u"a"},
      {u"\\p{Foo}", "u", u"a"},
      {u"\\p{RGI_Emoji}", "u", u"a"},
      {u"\\p{L}", "", u"p{L}"},
      // The v flag.
      {u"[\\p{L}--[a-z]]+", "v", u"abcDEF\u00e9"},
      {u"[[a-z]&&[aeiou]]+", "v", u"hello aei"},
      {u"[\\q{abc|d}x]", "gv", u"abcdx ab"},
      {u"[\\q{abc|ab|a}]", "gv", u"abcaba"},
      {u"[\\q{}a]", "gv", u"ba"},
      {u"[\\q{ABC}]", "giv", u"abc"},
      {u"[^\\q{ab}]", "v", u"a"},
      {u"[^\\q{a}]", "v", u"ab"},
      {u"[\\p{Basic_Emoji}]", "gv", u"a\U0001F600"},
      {u"[a-c\\d]+", "v", u"ab1d"},
      {u"[\\-\\&]+", "v", u"-&"},
      {u"[(]", "v", u"("},
      {u"[a&&&b]", "v", u"a"},
      {u"[a--]", "v", u"a"},
      {u"[&&a]", "v", u"a"},
      {u"[a!!]", "v", u"a"},
      {u"[[^a]&&[a-c]]", "gv", u"abc"},
      // Errors.
      {u"(", "", u""},
      {u")", "", u""},
      {u"[", "", u""},
      {u"a{2,1}", "", u""},
      {u"*", "", u""},
      {u"a**", "", u""},
      {u"a{1}{2}", "", u""},
      {u"{1}", "", u""},
      {u"(?<a>.)(?<a>.)", "", u""},
      {u"(?<a>.)|(?<a>.)", "", u""},
      {u"\\k<x>(?<a>.)", "", u""},
      {u"(?<a>.)\\k", "", u""},
      {u"(?<a>.)[\\k]", "", u""},
      {u"(?<=a)*", "", u""},
      {u"(?=a)*", "u", u""},
      {u"^*", "", u""},
      {u"\\b+", "", u""},
      {u"\\u{110000}", "u", u""},
      {u"\\u{}", "u", u""},
      {u"a{", "u", u""},
      {u"}", "u", u""},
      {u"]", "u", u""},
      {u"\\-", "u", u""},
      {u"\\a", "u", u""},
      {u"\\c", "u", u""},
      {u"\\8", "u", u""},
      {u"\\1", "u", u""},
      {u"\\01", "u", u""},
      {u"[\\d-z]", "u", u""},
      {u"[z-a]", "", u""},
      {u"\\", "", u""},
      {u"(?", "", u""},
      {u"(?x)", "", u""},
      {u"(?<>a)", "", u""},
      {u"(?<1a>a)", "", u""},
      {u"(?<a", "", u""},
      {u"a", "gg", u""},
      {u"a", "uv", u""},
      {u"a", "x", u""},
      {u"[\\p{RGI_Emoji}--\\q{x}]", "u", u""},
      {u"[^\\p{RGI_Emoji}]", "v", u""},
      {u"\\P{RGI_Emoji}", "v", u""},
      {u"[a-\\d]", "v", u""},
      // Replacements.
      {u"(a)(b)?", "", u"xaby", u"[$1|$2|$01|$10|$3|$0|$00|$$|$&|$`|$'|$]"},
      {u"(a)", "g", u"aXa", u"$1$1"},
      {u"(?<x>a)", "", u"ba", u"[$<x>][$<y>][$<x]"},
      {u"(a)", "", u"ba", u"[$<x>]"},
      {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", u"abcdefghijk", u"$10|$11|$12|$011"},
      {u"x*", "g", u"abc", u"-"},
      {u"", "gu", u"\U0001F600", u"-"},
      {u"b", "", u"abcb", u"[$`|$']"},
      {u"(a)|b", "g", u"ab", u"<$1>"},
      {u"a", "y", u"ba", u"x"},
      {u"a", "gy", u"aaba", u"x"},
  };
}

TEST(RegexNodeTest, HandPickedCasesAgreeWithNode) {
  // Two deliberate refusals: a variable-length lookbehind with captures and
  // a backreference inside a lookbehind.
  expectAgreement(handPicked(), 2);
}

// ---------------------------------------------------------------------------
// Generated patterns: random compositions of every construct, with subjects
// drawn from the characters the patterns use.

class PatternGenerator {
 public:
  // The seed fixes the whole sequence of draws, and all methods share the one generator. Adding a
  // draw or an atom therefore changes the patterns that follow for the same seed.
  explicit PatternGenerator(unsigned seed) : random_(seed) {}

  std::u16string pattern() {
    // Groups and names belong to one pattern; if they were kept, a backreference could point to a
    // group of an earlier one.
    groups_ = 0;
    names_.clear();
    return alternation(3);
  }
  std::u16string subject() {
    static constexpr char16_t kAlphabet[] =
        u"aabbcAB_1 -\n\r\u00e9\u212a\u017fs\u00df\u03a3\u03c2K";
    std::u16string text;
    const int length = pick(12);
    // The array size in bytes divided by two is the number of units, and the one subtracted is the
    // terminating zero, which must not be drawn. The length is 0 to 11.
    for (int i = 0; i < length; ++i) text += kAlphabet[pick(sizeof(kAlphabet) / 2 - 1)];
    // About one subject in six ends in a surrogate pair, which separates matching by unit from
    // matching by code point.
    if (pick(6) == 0) text += u"\U0001F600";
    return text;
  }
  std::string flags() {
    static constexpr const char* kFlags[] = {"",  "",   "i",  "m",  "s", "u",
                                             "y", "iu", "im", "su", "v", "iv"};
    // The empty string is listed twice and so has two chances in twelve. g is absent: the matches
    // are iterated without it, and replace then changes at most one match.
    return kFlags[pick(std::size(kFlags))];
  }

 private:
  int pick(std::size_t n) { return static_cast<int>(random_() % n); }

  std::u16string alternation(int depth) {
    std::u16string out = sequence(depth);
    while (pick(4) == 0) out += u"|" + sequence(depth);
    return out;
  }
  // Inside a lookbehind only bounded quantifiers: PCRE2 cannot look behind
  // over text of unbounded length, which Regex refuses on purpose.
  std::u16string sequence(int depth, bool bounded = false) {
    std::u16string out;
    const int terms = 1 + pick(3);
    for (int i = 0; i < terms; ++i) out += term(depth, bounded);
    return out;
  }
  std::u16string term(int depth, bool bounded) {
    std::u16string atom = this->atom(depth);
    if (atom.empty()) return atom;
    static constexpr const char16_t* kQuantifiers[] = {u"{2}", u"{0,2}", u"?",    u"??", u"{2,3}?",
                                                       u"*",   u"+",     u"{1,}", u"*?", u"+?"};
    // About one term in three gets a quantifier. The bounded ones are the first five of the array,
    // so a new unbounded one must go after them. Quantifiers also land on ^ or \b, which makes the
    // pattern invalid and checks that both sides reject it.
    if (pick(3) == 0) atom += kQuantifiers[pick(bounded ? 5 : std::size(kQuantifiers))];
    return atom;
  }
  std::u16string atom(int depth) {
    // The reading of some atoms depends on the drawn flags: \p{L} is a property with u or v and
    // plain text without, and [\p{L}--[a-z]] is a set difference only with v.
    static constexpr const char16_t* kAtoms[] = {
        u"a",           u"b",       u"c",     u"A",        u".",       u"\\d",
        u"\\w",         u"\\s",     u"\\W",   u"[ab]",     u"[^a]",    u"[a-c]",
        u"\u00e9",      u"k",       u"\\b",   u"\\B",      u"^",       u"$",
        u"-",           u"_",       u"\\n",   u"\\p{L}",   u"\\P{Lu}", u"[\\p{L}--[a-z]]",
        u"[\\q{ab|c}]", u"\\u0041", u"\\x61", u"\u212a",   u"\u017f",  u"\u00df",
        u"\u03c3",      u"[^\\W]",  u"\\cJ",  u"[\\s\\d]", u"s"};
    // At depth 0 the choice is always a plain atom, which ends the recursion. Above it, eight of
    // the sixteen values lead to a group, a lookaround or a backreference.
    const int choice = depth > 0 ? pick(16) : 0;
    switch (choice) {
      case 1:
      case 2:
        // The group is counted before its content is built, as numbers follow the opening
        // parentheses. A backreference inside can thus point to its own group, as in (a\1).
        ++groups_;
        return u"(" + alternation(depth - 1) + u")";
      case 3:
        return u"(?:" + alternation(depth - 1) + u")";
      case 4: {
        ++groups_;
        const std::u16string name = u"n" + toUtf16(std::to_string(groups_));
        names_.push_back(name);
        return u"(?<" + name + u">" + alternation(depth - 1) + u")";
      }
      case 5:
        return (pick(2) ? u"(?=" : u"(?!") + alternation(depth - 1) + u")";
      case 6:
        // Depth 0 admits plain atoms alone, so a lookbehind holds no groups or backreferences, and
        // true keeps its quantifiers bounded.
        return (pick(2) ? u"(?<=" : u"(?<!") + sequence(0, true) + u")";
      case 7:
        // Picks a group opened so far, from 1 to groups_. With none there is nothing to point to
        // and pick would divide by zero, hence the plain letter.
        if (groups_ > 0) return u"\\" + toUtf16(std::to_string(1 + pick(groups_)));
        return u"a";
      case 8:
        if (!names_.empty()) return u"\\k<" + names_[pick(names_.size())] + u">";
        return u"b";
      default:
        return kAtoms[pick(std::size(kAtoms))];
    }
  }

  std::mt19937 random_;
  int groups_ = 0;
  std::vector<std::u16string> names_;
};

TEST(RegexNodeTest, GeneratedCasesAgreeWithNode) {
  // QUORVIX_REGEX_SEED and QUORVIX_REGEX_CASES explore further than the
  // fixed default.
  const char* seed = std::getenv("QUORVIX_REGEX_SEED");
  const char* count = std::getenv("QUORVIX_REGEX_CASES");
  // getenv returns null for a variable that is not set, which selects the default. A value that
  // does not start with a number makes stoul or stoi throw, and the test fails.
  PatternGenerator generator(seed != nullptr ? std::stoul(seed) : 20240501);
  const int total = count != nullptr ? std::stoi(count) : 1500;
  std::vector<Case> cases;
  for (int i = 0; i < total; ++i) {
    // Members in a braced list are evaluated from left to right, so the draws for pattern, flags
    // and subject come in a fixed order.
    Case c{generator.pattern(), generator.flags(), generator.subject()};
    // Every fifth case, 300 of the default 1500, also compares replace. $<n1> refers to a group
    // only if the pattern has named groups and is literal text otherwise.
    if (i % 5 == 0) c.replacement = u"<$1|$&|$<n1>>";
    cases.push_back(std::move(c));
  }
  const Outcome outcome = compareWithNode(cases);
  for (const auto& d : outcome.differences) ADD_FAILURE() << d;
  // Refusals are rare and each is a construct PCRE2 cannot express.
  EXPECT_LE(outcome.refused, 10);
  for (const auto& r : outcome.refusals) std::cout << "refused: " << r << "\n";
}

}  // namespace
}  // namespace quorvix::regex
