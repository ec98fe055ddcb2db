#pragma once

// The text panel's HTML: a result's text in the chosen display form, escaped,
// with JSON keys and values and SQL words wrapped in coloured spans. The same
// rules run on every text result, whatever produced it, so prose gets its
// SQL-looking words and its "word: 12" numbers coloured too.

#include <string>
#include <string_view>

#include "ui/launcher_state.h"

namespace quorvix::ui {

// The display text is the pretty (formatted) or compact (minified) form when
// `text` reads as JSON, else `text` itself. It is escaped ("&", "<", ">")
// and then given six global replacements, each over the result of the one
// before, exactly as these ECMAScript expressions replace:
//   /("(?:\\.|[^"\\])*")\s*:/g   key span (#22D3EE), then ":"
//   /:\s*("(?:\\.|[^"\\])*")/g   ": " and a string span (#34d399)
//   /:\s*(true|false)/g          ": " and a boolean span (#fbbf24)
//   /:\s*(\d+\.?\d*)/g           ": " and a number span (#a78bfa)
//   /:\s*(null)/g                ": " and a null span (#f87171)
//   /\b(SELECT|FROM|...|END)\b/gi  an SQL-word span (#6366F1)
// Linear in the text.
std::string highlightOutput(std::string_view text, OutputFormat format);

// highlightOutput of a text already in its display form.
std::string highlightDisplayText(std::string_view shown);

}  // namespace quorvix::ui
