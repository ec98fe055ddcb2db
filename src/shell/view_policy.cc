#include "shell/view_policy.h"

#include "json/json_writer.h"

namespace quorvix::shell {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isPageUri(std::string_view uri) {
  if (!uri.starts_with(kPageUri)) return false;
  const std::string_view rest = uri.substr(kPageUri.size());
  return rest.empty() || rest.starts_with('#');
}

bool isOpenableLink(std::string_view url) {
  for (const unsigned char c : url) {
    // A browser would strip or refuse these; a link that needs them is
    // not one the user can have meant.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
    const auto host = url.substr(url.find("//") + 2);
    return !host.empty() && host.front() != '/';
  }
  return startsWithNoCase(url, "mailto:") && url.size() > 7;
}

std::string_view pageContentSecurityPolicy() {
  return "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
         "img-src data:; media-src data:; base-uri 'none'; form-action 'none'";
}

namespace {

// `text` as a script's string literal.
std::string scriptLiteral(std::string_view text) {
  std::string literal;
  json::appendJsonString(literal, text);
  // Older script engines end a string literal at these two line
  // separators; escaped, they are the same characters everywhere.
  std::string script;
  script.reserve(literal.size() + 16);
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal.compare(i, 3, "\xE2\x80\xA8") == 0) {
      script += "\\u2028";
      i += 2;
    } else if (literal.compare(i, 3, "\xE2\x80\xA9") == 0) {
      script += "\\u2029";
      i += 2;
    } else {
      script += literal[i];
    }
  }
  return script;
}

}  // namespace

std::string receiverScript(std::string_view message) {
  return "window.quorvixReceive(" + scriptLiteral(message) + ")";
}

std::string shortcutCaptionScript(std::string_view caption, std::string_view note) {
  return "for (const n of document.querySelectorAll(\"[data-shortcut]\")) {"
         " n.textContent = " +
         scriptLiteral(caption) + "; n.title = " + scriptLiteral(note) +
         ";"
         " const s = n.nextElementSibling; if (s && s.tagName === \"SPAN\") s.textContent = "
         "n.title;"
         " }";
}

}  // namespace quorvix::shell
