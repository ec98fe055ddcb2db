// quorvix-headless: the launcher driven by page events read from standard
// input, one JSON object per line, answering one snapshot line each.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_file_path.h"
#include "data/real_disk.h"
#include "platform/clock.h"
#include "ui/autostart_entry.h"
#include "ui/headless_driver.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: quorvix-headless < events.jsonl\n"
    "\n"
    "Runs the launcher in virtual time on the page events read from standard\n"
    "input, one JSON object per line, and writes the launcher's state as one\n"
    "JSON line after each. Besides the page's events it takes\n"
    "  {\"type\":\"clipboard\",\"text\":...}   what the system clipboard holds\n"
    "  {\"type\":\"deeplink\",\"urls\":[...]}  a deep-link event\n"
    "  {\"type\":\"advance\",\"ms\":N}       move virtual time forward (N up to an hour)\n"
    "The data file lives under $XDG_DATA_HOME; the clock starts at the real\n"
    "time. Exit status: 0, or 1 when an event was refused (an error line\n"
    "stands in its place), 2 for a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  // Any argument ends the program on the first round: a request for help with 0, anything else
  // with 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    std::cerr << "quorvix-headless: unknown option " << arg << "\n" << kUsage;
    return 2;
  }
  const auto path = quorvix::data::dataFilePath(quorvix::data::processEnvironment);
  if (!path) {
    std::cerr << "quorvix-headless: " << path.error() << "\n";
    return 2;
  }
  // Once a refused line has set this to 1 it stays 1, yet the lines after it are still run.
  int status = 0;
  {
    // Having no autostart path is not an error, unlike having no data path: the driver then gets
    // an empty string and builds no autostart entry. The enclosing braces end the driver's life
    // before the status is returned.
    const auto autostart = quorvix::ui::autostartEntryPath(quorvix::data::processEnvironment);
    quorvix::ui::HeadlessDriver driver(std::make_shared<quorvix::data::RealDisk>(), *path,
                                       quorvix::platform::SystemClock().nowMs(),
                                       autostart.value_or(std::string()));
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
      // Blank lines, such as the lone carriage return of an empty CRLF line, get no answer, so
      // output lines pair with the non-blank input lines.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      bool refused = false;
      // Flushed after each line, so a program that sends one event through a pipe and waits for
      // its snapshot is not held up by a part-filled buffer.
      std::cout << driver.handleLine(line, &refused) << '\n' << std::flush;
      if (refused) status = 1;
    }
  }
  return status;
}
