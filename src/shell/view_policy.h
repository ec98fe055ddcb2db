#pragma once

// The rules of the desktop app's web view, kept apart from the toolkit so
// that they can be checked on their own: which address the view may show,
// which clicked links may leave for the default browser, what the page may
// load, and how a message reaches the page's receiver.

#include <string>
#include <string_view>

namespace quorvix::shell {

// The page's scheme; `quorvix` itself belongs to deep links.
inline constexpr std::string_view kPageScheme = "quorvix-page";
inline constexpr std::string_view kPageUri = "quorvix-page://app/";

// The page itself, with or without a fragment: the only place the view
// may navigate to.
bool isPageUri(std::string_view uri);

// An absolute http, https or mailto link (scheme case ignored, no white
// space or control characters): the only links handed to the default
// browser or mail program.
bool isOpenableLink(std::string_view url);

// The page is one file with its styles and scripts inline; it loads
// nothing and talks to the app only through the message handler.
std::string_view pageContentSecurityPolicy();

// The script that hands `message` to the page's receiver:
// window.quorvixReceive("<message as a string literal>").
std::string receiverScript(std::string_view message);

// The script that makes the page name `caption` wherever it names the
// global shortcut (the settings, the welcome overlay), and say `note`
// beside it: for a desktop where the user binds a command instead.
std::string shortcutCaptionScript(std::string_view caption, std::string_view note);

}  // namespace quorvix::shell
