#pragma once

// Everything the launcher shows, held by the launcher alone. The lists read
// from the data file are copies, reloaded after each change.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/clipboard_watcher.h"
#include "data/history.h"
#include "data/pipelines.h"
#include "engine/chain.h"
#include "engine/command_engine.h"
#include "tools/tool.h"
#include "ui/line_text.h"

namespace quorvix::ui {

enum class OutputFormat { Formatted, Raw, Minified };
enum class Theme { Dark, Light };

std::string_view outputFormatName(OutputFormat format);  // "formatted", "raw", "minified"
std::optional<OutputFormat> outputFormatFromName(std::string_view name);
std::string_view themeName(Theme theme);  // "dark", "light"

inline constexpr std::size_t kRecentHistoryLimit = 15;
// The undo stack is cut to this many before a result is pushed, so it holds
// one more at most.
inline constexpr std::size_t kUndoKeep = 20;
inline constexpr int kMinInputHeight = 44;
inline constexpr int kMaxInputHeight = 160;
// A text longer than this (in UTF-16 code units) never enters the page's
// box: laying out a line of megabytes freezes a browser engine for seconds.
// The box then shows the text's beginning and its size, and the launcher
// keeps it whole. The page holds the same number (input_box.ts).
inline constexpr std::size_t kLargeInputUnits = 16384;
inline constexpr std::string_view kChainRowId = "__chain";

// A quick run takes the clipboard's text, or the tool's default input
// (engine::defaultInput) when it holds none.
struct QuickRunTool {
  std::string_view toolId;
  std::string_view caption;
};

// Cmd+1 to Cmd+9 and the quick-tool buttons, in position order.
inline constexpr std::array<QuickRunTool, 9> kQuickRunTools{{
    {"epoch", "Epoch"},
    {"jwt", "JWT"},
    {"json", "JSON"},
    {"base64", "Base64"},
    {"url", "URL"},
    {"uuid", "UUID"},
    {"hash", "Hash"},
    {"color", "Color"},
    {"timezone", "Timezone"},
}};

struct LauncherState {
  LineText inputText;
  std::optional<tools::ToolResult> shownResult;
  std::vector<engine::Suggestion> suggestions;
  int selectedIndex = 0;
  bool copied = false;
  std::vector<engine::ChainStep> chainSteps;
  std::vector<std::string> pipeTargets;
  std::vector<data::ClipboardEntry> clipboardItems;
  bool sidebarOpen = true;
  std::vector<data::Pipeline> savedPipelines;
  std::vector<data::HistoryEntry> recentHistory;
  std::vector<std::string> favoriteIds;
  std::string explainText;
  bool explainTyping = false;
  bool settingsOpen = false;
  // The "Start at login" switch: whether the autostart entry was there when
  // last looked at; nothing where the front end offers no such switch.
  std::optional<bool> startAtLogin;
  bool onboardingOpen = false;
  OutputFormat outputFormat = OutputFormat::Formatted;
  Theme theme = Theme::Dark;
  std::vector<tools::ToolResult> undoStack;  // oldest first
};

}  // namespace quorvix::ui
