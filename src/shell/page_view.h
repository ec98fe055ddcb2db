#pragma once

// The launcher's page in a web view: the embedded page served over its own
// URI scheme, every message from the page handed to one PageSession, and a
// snapshot sent back after every change, at most one per loop turn. The
// view never leaves the page: other navigations, new windows, the context
// menu, zooming and the developer tools are all refused.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct _GtkWidget;

namespace quorvix::ui {
class Launcher;
}

namespace quorvix::shell {

class AppLogger;

class PageView {
 public:
  // Starts loading the page at once; `started` is when the app began, for
  // the log line that tells when the page was first drawn.
  PageView(AppLogger& logger, std::chrono::steady_clock::time_point started);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  _GtkWidget* widget() const;

  // From now on the page talks to `launcher`, which must stay until detach().
  void attach(ui::Launcher& launcher);
  void detach();

  // From now on the page names `caption` where it names the global
  // shortcut, with `note` beside it (see shortcutCaptionScript).
  void describeShortcut(std::string_view caption, std::string_view note);

  // Asks the page for what a person sees of it and calls `done` with one
  // JSON object: `text`, the window's visible text (without the screen
  // reader's region); `box`, the input box's text; `focus`, the id of the
  // element with the focus; `theme`, "dark" or "light"; `places`, each
  // clickable element's `label` and the centre `x`, `y` of its box in the
  // view. `done` gets an empty text when the page gave no answer. For the
  // desktop tests (see VisibleTextProbe).
  void readVisibleText(std::function<void(std::string)> done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
