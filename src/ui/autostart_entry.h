#pragma once

// The login autostart entry behind the settings' "Start at login" switch:
// $XDG_CONFIG_HOME/autostart/ai.quorvix.mac.desktop (~/.config by default),
// which starts the desktop app hidden when the user logs in. The switch
// shows whether the file is there, so a file the user removed by hand
// reads as off.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_file_path.h"
#include "data/disk_interface.h"

namespace quorvix::ui {

// Where the entry lives; an unset, empty or relative XDG_CONFIG_HOME stands
// for ~/.config. Fails without a home.
std::expected<std::string, std::string> autostartEntryPath(
    const data::EnvironmentLookup& environment);

// `program` as the first word of a desktop entry's Exec value: bare when it
// holds only plain characters, else quoted and escaped as the desktop entry
// format asks, so that no path can add arguments or field codes.
std::string execWord(std::string_view program);

// The entry's text, starting `program` hidden.
std::string autostartEntryText(std::string_view program);

class AutostartEntry {
 public:
  // `program` is what the entry starts (the running app's path).
  AutostartEntry(std::shared_ptr<data::DiskInterface> disk, std::string path, std::string program);

  // Whether the file is there now; a failed look counts as absent.
  bool present() const;
  // Writes the entry (making its folder), or removes it.
  std::expected<void, std::string> set(bool on);

 private:
  std::shared_ptr<data::DiskInterface> disk_;
  std::string path_;
  std::string program_;
};

}  // namespace quorvix::ui
