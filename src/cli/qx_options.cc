/*
 * Sorts the arguments into flags and words in two loops that share one index: the first takes the
 * leading options, the second copies the rest as words. Nothing is printed here; a bad argument is
 * reported through usageError, which runQx checks before it looks at any flag.
 */
#include "cli/qx_options.h"

#include <fmt/format.h>

#include <string>

#include "platform/app_id.h"

namespace quorvix::cli {

QxOptions parseQxOptions(std::span<const std::string_view> args) {
  QxOptions options;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      // Steps over the "--" so that it does not become a word. A later one is kept: "-- a -- b"
      // gives the words a, -- and b.
      ++i;
      break;
    }
    // The index stays on this argument, so the second loop takes it as the first word. In "json
    // -c" the -c is therefore a word too.
    if (arg == "-" || !arg.starts_with('-')) break;
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--copy" || arg == "-c") {
      options.copy = true;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--names") {
      options.names = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version" || arg == "-V") {
      options.version = true;
    } else {
      options.usageError =
          fmt::format("unknown option '{}' (use -- before a line that begins with -)", arg);
      // Leaves with words still empty and later arguments unread.
      return options;
    }
  }
  for (; i < args.size(); ++i) options.words.emplace_back(args[i]);
  // Checked after both loops, so the order of the two flags does not matter.
  if (options.json && options.copy) options.usageError = "--json and --copy cannot be combined";
  return options;
}

std::string_view qxUsage() {
  // Static because the returned view points into it; a local string would be gone by then. The
  // text is a format string, so a literal brace added to it must be doubled.
  static const std::string usage = fmt::format(R"(Usage: qx [OPTIONS] [--] [WORDS...]

Runs one line through the Quorvix tools, as the launcher runs it on Enter.
The line is WORDS joined by single spaces; quote it to keep its own spacing
and line breaks. A WORD that is exactly "-" stands for the whole standard
input; with no WORDS and standard input not a terminal, the line is the whole
standard input (one final line feed dropped).

Examples:
  qx 'b64 hello'             encode with the base64 tool
  qx /url 'a b'              run a slash command
  qx json - < data.json      pretty-print a file
  xclip -o | qx              let the tools recognise the content
  qx 'b64 hello | url'       chain tools: each step runs on the one before
  qx '/alias j = json'       define an alias, shared with the launcher
  qx /aliases                list the aliases you defined

Options:
  -c, --copy     print the copy text instead of the output
      --json     print the whole result as one JSON object
      --list     list the tools, one per line: id and name
      --names    list what a line may begin with, one per line: the tool
                 ids, the built-in aliases and your aliases (for completion)
  -h, --help     show this help
  -V, --version  show the version

Aliases live in the launcher's data file,
$XDG_DATA_HOME/{}/quorvix.json (~/.local/share by default).

Exit status: 0 for a successful result, 1 for a failed one, 2 for bad usage.
)",
                                               platform::kAppId);
  return usage;
}

}  // namespace quorvix::cli
