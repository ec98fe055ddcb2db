#include "tools/curl_request.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regex/regex.h"
#include "text/trim.h"
#include "text/utf16.h"

namespace quorvix::tools {
namespace {

// Every pattern runs on the command as UTF-16, so \s is ECMAScript's white
// space and . stops at the four line terminators.
struct CurlPatterns {
  regex::Regex method;
  regex::Regex curlWord;
  regex::Regex address;
  regex::Regex addressHere;  // y: only at the position given
  // The options that take a quoted argument. Group 1 holds the text between
  // apostrophes, which ends at the next apostrophe on the same line. A
  // double quotation mark matches without a group: its argument may hold
  // backslash escapes and is read by closingDoubleQuote.
  regex::Regex header;
  regex::Regex shortBody;
  regex::Regex longBody;
};

regex::Regex compilePattern(std::string_view pattern, std::string_view flags = "") {
  // The patterns are constant and known to compile.
  return *regex::Regex::compile(pattern, flags);
}

const CurlPatterns& patterns() {
  static const CurlPatterns compiled{
      compilePattern(R"re(-X\s+(\w+))re"),
      compilePattern(R"re(curl\s+)re"),
      compilePattern(R"re(['"]?(https?:\/\/[^\s'"]+))re"),
      compilePattern(R"re(['"]?(https?:\/\/[^\s'"]+))re", "y"),
      compilePattern(R"re(-H\s+(?:'(.*?)'|"))re"),
      compilePattern(R"re(-d\s+(?:'(.*?)'|"))re"),
      compilePattern(R"re(--data\s+(?:'(.*?)'|"))re"),
  };
  return compiled;
}

// Shell line continuations: a backslash right before a line feed joins the
// two lines. A carriage return in between keeps them apart.
std::string joinContinuations(std::string_view input) {
  std::string joined;
  joined.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '\\' && i + 1 < input.size() && input[i + 1] == '\n') {
      joined += ' ';
      ++i;
    } else {
      joined += input[i];
    }
  }
  return joined;
}

bool isWhiteSpace(char16_t c) {
  return text::isTrimmable(c);
}
bool isLineTerminator(char16_t c) {
  return text::isLineTerminator(c);
}

// The patterns are linear; a match limit could only be reached by a fault,
// and then that part of the request is missing, as it is for any command the
// patterns cannot read.
std::optional<regex::Match> matchFrom(regex::Matcher& matcher, std::size_t start) {
  auto found = matcher.exec(start);
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

std::string spanText(std::u16string_view command, std::size_t begin, std::size_t end) {
  return text::fromUtf16(command.substr(begin, end - begin));
}

std::string groupText(std::u16string_view command, const regex::Match& match) {
  const auto& span = match.captures[0];
  return span ? spanText(command, span->begin, span->end) : std::string();
}

std::string findMethod(std::u16string_view command) {
  regex::Matcher method(patterns().method, command);
  if (const auto match = matchFrom(method, 0)) return groupText(command, *match);
  const bool sendsData = command.find(u"-d ") != std::u16string_view::npos ||
                         command.find(u"--data") != std::u16string_view::npos;
  return sendsData ? "POST" : "GET";
}

// The address that starts at `pos`, behind at most one quote.
std::optional<std::string> addressAt(regex::Matcher& addressHere, std::u16string_view command,
                                     std::size_t pos) {
  // Most positions are ruled out by their first characters, without a call
  // into the matcher.
  const bool quoted = pos < command.size() && (command[pos] == u'\'' || command[pos] == u'"');
  const std::size_t scheme = pos + (quoted ? 1 : 0);
  if (!command.substr(std::min(scheme, command.size())).starts_with(u"http")) return std::nullopt;
  const auto match = matchFrom(addressHere, pos);
  if (!match) return std::nullopt;
  return groupText(command, *match);
}

// The first address after the word curl that starts a word (follows white
// space, optionally behind one quote) on the line where the white space
// after that curl ends, or right after the white space that ends that line:
// the first match of
//   curl\s+(?:.*?\s+)??['"]?(https?:\/\/[^\s'"]+)
// Its group is lazy so that an address right after curl wins; a greedy one
// would pass it over for the next address on the line, such as the origin
// header of a browser's copy.
//
// The expression is not run as one: it would try every later curl of a line
// that has no address and rescan long runs of white space from each of their
// positions, which is quadratic on hostile input. A later curl on the same
// line sees only addresses the earlier one saw, unless it is the line's last
// word and its white space reaches into the next line.
std::string addressAfterCurl(std::u16string_view command) {
  regex::Matcher curlWord(patterns().curlWord, command);
  regex::Matcher addressHere(patterns().addressHere, command);
  std::size_t from = 0;
  while (const auto curl = matchFrom(curlWord, from)) {
    const std::size_t wordsFrom = curl->end;
    if (auto url = addressAt(addressHere, command, wordsFrom)) return *url;
    std::size_t lineEnd = wordsFrom;
    while (lineEnd < command.size() && !isLineTerminator(command[lineEnd])) ++lineEnd;
    // Each further run of white space that begins on the line may lead to
    // an address; the run that holds the line's end reaches into the next.
    std::size_t i = wordsFrom;
    while (i < lineEnd) {
      while (i < lineEnd && !isWhiteSpace(command[i])) ++i;
      while (i < command.size() && isWhiteSpace(command[i])) ++i;
      if (auto url = addressAt(addressHere, command, i)) return *url;
    }
    // Go on at the line's last word, which may be such a curl.
    std::size_t lastWordEnd = lineEnd;
    while (lastWordEnd > wordsFrom && isWhiteSpace(command[lastWordEnd - 1])) --lastWordEnd;
    from = std::max(wordsFrom, lastWordEnd >= 4 ? lastWordEnd - 4 : 0);
  }
  return {};
}

std::string findUrl(std::u16string_view command) {
  // Both searches need a scheme; without one there is nothing to look for.
  if (command.find(u"http://") == std::u16string_view::npos &&
      command.find(u"https://") == std::u16string_view::npos) {
    return {};
  }
  if (std::string url = addressAfterCurl(command); !url.empty()) return url;
  // Failing that, the first address anywhere.
  regex::Matcher address(patterns().address, command);
  if (const auto match = matchFrom(address, 0)) return groupText(command, *match);
  return {};
}

// Where a double-quoted argument that starts at `from` ends: at the next
// double quotation mark on the line that no backslash escapes, as the shell
// reads it, so "{\"a\":1}" is one argument.
std::optional<std::size_t> closingDoubleQuote(std::u16string_view command, std::size_t from) {
  for (std::size_t i = from; i < command.size(); ++i) {
    const char16_t c = command[i];
    if (isLineTerminator(c)) return std::nullopt;
    if (c == u'"') return i;
    if (c == u'\\') {
      // A backslash escapes nothing at the end of a line.
      if (i + 1 == command.size() || isLineTerminator(command[i + 1])) return std::nullopt;
      ++i;
    }
  }
  return std::nullopt;
}

// Inside double quotes the shell drops a backslash only before these.
bool escapableInDoubleQuotes(char16_t c) {
  return c == u'"' || c == u'\\' || c == u'$' || c == u'`';
}

std::string unescapeDoubleQuoted(std::u16string_view quoted) {
  std::u16string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == u'\\' && i + 1 < quoted.size() && escapableInDoubleQuotes(quoted[i + 1])) ++i;
    out += quoted[i];
  }
  return text::fromUtf16(out);
}

struct QuotedArgument {
  std::string text;
  std::size_t end;  // just past the closing quote
};

// The first occurrence at or after `from` of an option whose quoted argument
// closes on its line; occurrences without a closing quote are passed over.
std::optional<QuotedArgument> nextQuotedArgument(regex::Matcher& option,
                                                 std::u16string_view command, std::size_t from) {
  while (const auto match = matchFrom(option, from)) {
    if (match->captures[0]) return QuotedArgument{groupText(command, *match), match->end};
    if (const auto close = closingDoubleQuote(command, match->end)) {
      return QuotedArgument{unescapeDoubleQuoted(command.substr(match->end, *close - match->end)),
                            *close + 1};
    }
    from = match->end;
  }
  return std::nullopt;
}

json::JsonObject findHeaders(std::u16string_view command) {
  // A repeated name is kept once, at its first position with its last value,
  // as setting it again would. The ordering by JSON member rules is left to
  // fromMembers, which builds the object in one go: setting thousands of
  // numeric names one by one would shift the members each time.
  std::vector<json::JsonMember> members;
  std::unordered_map<std::string, std::size_t> positions;
  regex::Matcher header(patterns().header, command);
  std::size_t from = 0;
  while (auto argument = nextQuotedArgument(header, command, from)) {
    from = argument->end;
    const std::string_view headerText = argument->text;
    const std::size_t colon = headerText.find(':');
    std::string name(text::trim(headerText.substr(0, colon)));
    json::JsonValue value(colon == std::string_view::npos
                              ? std::string_view()
                              : text::trim(headerText.substr(colon + 1)));
    const auto [known, added] = positions.try_emplace(name, members.size());
    if (added) {
      members.push_back({std::move(name), std::move(value)});
    } else {
      members[known->second].value = std::move(value);
    }
  }
  return json::JsonObject::fromMembers(std::move(members));
}

std::optional<std::string> findBody(std::u16string_view command) {
  regex::Matcher shortBody(patterns().shortBody, command);
  auto argument = nextQuotedArgument(shortBody, command, 0);
  if (!argument) {
    regex::Matcher longBody(patterns().longBody, command);
    argument = nextQuotedArgument(longBody, command, 0);
  }
  if (!argument || argument->text.empty()) return std::nullopt;
  return std::move(argument->text);
}

}  // namespace

CurlRequest extractCurlRequest(std::string_view command) {
  const std::string joined = joinContinuations(command);
  const std::u16string subject = text::toUtf16(text::trim(joined));
  return CurlRequest{findMethod(subject), findUrl(subject), findHeaders(subject),
                     findBody(subject)};
}

}  // namespace quorvix::tools
