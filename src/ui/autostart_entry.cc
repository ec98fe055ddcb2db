/*
 * Builds the path and text of a desktop entry and creates, finds or deletes that file through the
 * disk interface. AutostartEntry keeps no on/off flag: present() asks the disk each time, and
 * set() composes the text afresh from the program path. Errors travel back as strings from
 * whichever step failed first.
 */
#include "ui/autostart_entry.h"

#include <fmt/format.h>

#include <utility>

namespace quorvix::ui {

namespace {

constexpr std::string_view kEntryName = "ai.quorvix.mac.desktop";

// A space is not plain, nor is a byte outside ASCII, so a path holding either goes through the
// quoted form.
bool plainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '.' || c == '_' || c == '-' || c == '+' || c == ',';
}

}  // namespace

std::expected<std::string, std::string> autostartEntryPath(
    const data::EnvironmentLookup& environment) {
  const auto base = data::xdgBaseFolder(environment, "XDG_CONFIG_HOME", ".config", "config");
  if (!base) return base;
  return fmt::format("{}/autostart/{}", *base, kEntryName);
}

std::string execWord(std::string_view program) {
  // An empty program counts as not plain and comes out as a pair of quotes, which keeps a first
  // word in the Exec line.
  bool plain = !program.empty();
  for (const char c : program) plain = plain && plainCharacter(c);
  if (plain) return std::string(program);
  // Inside double quotes the format reserves ", `, $ and \ (escaped with a
  // backslash) and % (doubled); the value as a whole is then a string, in
  // which each backslash is written twice. Line breaks and tabs take the
  // string escapes, so the entry stays one line.
  std::string quoted = "\"";
  for (const char c : program) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        // This literal is two backslashes: `a$b` is written as `"a\\$b"`. Undoing the string
        // escapes leaves one backslash, which then escapes the dollar sign inside the quotes.
        quoted += "\\\\";
        quoted += c;
        break;
      case '\\':
        // Both layers double it, so one backslash in the path becomes four in the file.
        quoted += "\\\\\\\\";
        break;
      case '%':
        quoted += "%%";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string autostartEntryText(std::string_view program) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quorvix\n"
      "Comment=Start Quorvix hidden, with its tray icon and shortcut ready\n"
      "Exec={} --hidden\n"
      "Icon=ai.quorvix.mac\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      execWord(program));
}

AutostartEntry::AutostartEntry(std::shared_ptr<data::DiskInterface> disk, std::string path,
                               std::string program)
    : disk_(std::move(disk)), path_(std::move(path)), program_(std::move(program)) {}

bool AutostartEntry::present() const {
  const auto stamp = disk_->stat(path_);
  // The outer test is for a failed look, the inner one for a look that found nothing.
  return stamp && stamp->has_value();
}

std::expected<void, std::string> AutostartEntry::set(bool on) {
  if (!on) return disk_->removeFile(path_);
  const auto folder = path_.substr(0, path_.rfind('/'));
  // The folder must exist before the file can be put in it, and a failure here leaves the file
  // untouched.
  if (auto made = disk_->makeDirectories(folder); !made) return made;
  const std::string text = autostartEntryText(program_);
  return disk_->replaceFile(path_, [&text](const data::ContentSink& sink) { sink(text); });
}

}  // namespace quorvix::ui
