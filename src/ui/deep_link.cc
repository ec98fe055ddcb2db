/*
 * Rewrites a link as a command line by splitting it into a tool word and an input. The path takes
 * precedence over the query, which is read only when no path is left after the word.
 */
#include "ui/deep_link.h"

#include "text/percent_encoding.h"
#include "url/form_urlencoded.h"
#include "url/url.h"

namespace quorvix::ui {

std::optional<std::string> deepLinkCommand(std::string_view link) {
  const auto parsed = url::parseUrl(link);
  if (!parsed) return std::nullopt;
  std::string_view path = parsed->pathname();
  while (path.starts_with('/')) path.remove_prefix(1);

  const std::string host = parsed->hostname();
  std::string word;
  std::string_view rest;
  if (!host.empty()) {
    word = host;
    rest = path;
  } else {
    // Without a host, "json/[1]" splits into "json" and "[1]"; with no slash the whole path is the
    // word and the rest is empty.
    const auto slash = path.find('/');
    word = std::string(path.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }

  std::string input;
  if (!rest.empty()) {
    auto decoded = text::decodeUriComponent(rest);
    if (!decoded) return std::nullopt;
    input = std::move(*decoded);
  } else if (const auto& query = parsed->query()) {
    for (const auto& pair : url::parseFormUrlencoded(*query)) {
      // The first `q` wins, even when its value is empty.
      if (pair.name == "q") {
        input = pair.value;
        break;
      }
    }
  }
  if (word.empty()) return std::nullopt;
  return input.empty() ? word : word + " " + input;
}

}  // namespace quorvix::ui
