#pragma once

// How the launcher looks and starts: the theme and the output format, the
// settings panel with its "Start at login" switch, and the welcome overlay.
// The theme and the overlay's dismissal are kept in the data file.

#include "ui/launcher_context.h"
#include "ui/launcher_state.h"

namespace quorvix::ui {

class Preferences {
 public:
  explicit Preferences(LauncherContext& context);

  // Takes the stored theme and whether the welcome was dismissed; call once
  // the data file is read.
  void readStored();
  // Looks at the autostart entry, which the user may change by hand.
  void readStartAtLogin();

  void setTheme(Theme theme);
  void toggleTheme();
  void setOutputFormat(OutputFormat format);
  void toggleSettings();
  void closeSettings();
  // Writes or removes the autostart entry, then shows what the disk holds.
  void toggleStartAtLogin();
  void dismissOnboarding();

 private:
  LauncherContext& context_;
};

}  // namespace quorvix::ui
