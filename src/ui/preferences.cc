#include "ui/preferences.h"

#include <string>

#include "json/json_value.h"

namespace quorvix::ui {

namespace {

// The welcome overlay shows until `onboarded` holds a value JavaScript calls
// true: missing, null, false, 0 and the empty text all count as not yet.
bool onboardedValue(const json::JsonValue* value) {
  if (value == nullptr || value->isNull()) return false;
  if (value->isBool()) return value->asBool();
  if (value->isNumber()) return value->asNumber() != 0 && value->asNumber() == value->asNumber();
  if (value->isString()) return !value->asString().empty();
  return true;
}

}  // namespace

Preferences::Preferences(LauncherContext& context) : context_(context) {}

void Preferences::readStored() {
  const auto& data = context_.services.dataFile;
  if (const auto theme = data.readKey("theme");
      theme && theme->isString() && theme->asString() == "light") {
    context_.state.theme = Theme::Light;
  }
  if (!onboardedValue(data.readKey("onboarded").get())) context_.state.onboardingOpen = true;
}

void Preferences::readStartAtLogin() {
  if (auto* autostart = context_.services.autostart) {
    context_.state.startAtLogin = autostart->present();
  }
}

void Preferences::setTheme(Theme theme) {
  context_.state.theme = theme;
  // Not waited for; a failed write only means the theme is not remembered.
  context_.services.dataFile.writeKey("theme", std::string(themeName(theme)));
  context_.changed();
}

void Preferences::toggleTheme() {
  setTheme(context_.state.theme == Theme::Dark ? Theme::Light : Theme::Dark);
}

void Preferences::setOutputFormat(OutputFormat format) {
  context_.state.outputFormat = format;
  context_.changed();
}

void Preferences::toggleSettings() {
  auto& state = context_.state;
  state.settingsOpen = !state.settingsOpen;
  // The user may have removed the entry by hand since it was last looked at.
  if (state.settingsOpen) readStartAtLogin();
  context_.changed();
}

void Preferences::closeSettings() {
  context_.state.settingsOpen = false;
  context_.changed();
}

void Preferences::toggleStartAtLogin() {
  auto* autostart = context_.services.autostart;
  if (autostart == nullptr) return;
  // A failed write or removal shows in the switch, which tells the truth.
  (void)autostart->set(!autostart->present());
  readStartAtLogin();
  context_.changed();
}

void Preferences::dismissOnboarding() {
  context_.state.onboardingOpen = false;
  context_.services.dataFile.writeKey("onboarded", true);
  context_.changed();
}

}  // namespace quorvix::ui
