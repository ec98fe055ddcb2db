#pragma once

// The HTML panel's HTML. The Markdown tool passes any HTML in its input
// through, so its output is sanitised before the page renders it: nothing in
// it may run, load or fetch anything.

#include <string>
#include <string_view>

namespace quorvix::ui {

// Keeps only the element kinds the Markdown tool writes (h1, h2, h3, strong,
// em, code, li, a, hr, br, blockquote), written in their plain form; the only
// attribute kept is an `a` element's href, and only when it is http, https,
// mailto or a relative reference (a fragment included). Script, style,
// frames, objects, SVG, MathML, templates and the like go with their content;
// other elements lose their tags but keep their text; comments go. Text is
// escaped again and every element is closed, so the result is well-formed
// and holds no line feed inside a tag. The tool's own output for ordinary
// Markdown comes through byte for byte. Linear in the input, with no
// recursion on its nesting.
std::string sanitizeMarkdownHtml(std::string_view html);

}  // namespace quorvix::ui
