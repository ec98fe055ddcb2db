#include "tools/markdown.h"

#include <algorithm>
#include <array>
#include <vector>

#include "regex/regex.h"
#include "regex/replacement.h"
#include "text/string_fill.h"
#include "text/trim.h"
#include "text/utf16.h"

namespace quorvix::tools {

namespace {

struct Substitution {
  std::string_view pattern;
  std::string_view flags;
  std::u16string_view replacement;
};

// Applied one after the other to the whole text, each to every match.
constexpr std::array<Substitution, 12> kSubstitutions = {{
    {"^### (.+)$", "gm", u"<h3>$1</h3>"},
    {"^## (.+)$", "gm", u"<h2>$1</h2>"},
    {"^# (.+)$", "gm", u"<h1>$1</h1>"},
    {"\\*\\*(.+?)\\*\\*", "g", u"<strong>$1</strong>"},
    {"\\*(.+?)\\*", "g", u"<em>$1</em>"},
    {"`(.+?)`", "g", u"<code>$1</code>"},
    {"^\\- (.+)$", "gm", u"<li>$1</li>"},
    {"^\\d+\\. (.+)$", "gm", u"<li>$1</li>"},
    {"\\[(.+?)\\]\\((.+?)\\)", "g", u"<a href=\"$2\">$1</a>"},
    {"^---$", "gm", u"<hr>"},
    {"\\n\\n", "g", u"<br><br>"},
    {"^> (.+)$", "gm", u"<blockquote>$1</blockquote>"},
}};

struct CompiledSubstitution {
  regex::Regex regex;
  regex::ReplacementTemplate replacement;
};

// Compiled once; the expressions are constant and matching keeps no state in
// them.
const std::vector<CompiledSubstitution>& substitutions() {
  static const std::vector<CompiledSubstitution> compiled = [] {
    std::vector<CompiledSubstitution> list;
    for (const Substitution& s : kSubstitutions) {
      regex::Regex regex = *regex::Regex::compile(s.pattern, s.flags);
      regex::ReplacementTemplate replacement(s.replacement, regex);
      list.push_back({std::move(regex), std::move(replacement)});
    }
    return list;
  }();
  return compiled;
}

}  // namespace

ToolResult markdownExecute(std::string_view input, const ToolEnv& /*env*/) {
  std::u16string html = text::toUtf16(text::trim(input));
  // Two buffers take turns as source and result; the tags make the text
  // grow a little with every pass. Each result gets room for that growth
  // before the pass: a buffer that filled up in the middle of a pass would
  // be copied whole.
  std::u16string next;
  for (const CompiledSubstitution& s : substitutions()) {
    next.clear();
    const std::size_t room = html.size() + html.size() / 2 + 64;
    if (next.capacity() < room) {
      next.reserve(room);
      text::adviseLargeFill(reinterpret_cast<char*>(next.data()),
                            next.capacity() * sizeof(char16_t));
    }
    auto done = regex::replaceInto(s.regex, html, s.replacement, next);
    if (!done) return ToolResult::fail("Markdown conversion failed: " + done.error().message);
    html.swap(next);
  }
  ToolResult result = ToolResult::okCopy(text::fromUtf16(html));
  result.meta.emplace_back("type", "html");
  const auto lineFeeds = std::count(input.begin(), input.end(), '\n');
  result.meta.emplace_back("lines", std::to_string(lineFeeds + 1));
  return result;
}

}  // namespace quorvix::tools
