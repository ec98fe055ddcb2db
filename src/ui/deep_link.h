#pragma once

// quorvix:// links as commands: quorvix://json?q=[1], quorvix://json/[1]
// and quorvix:json/[1] all stand for the line "json [1]".

#include <optional>
#include <string>
#include <string_view>

namespace quorvix::ui {

// The command a link stands for: the tool word (the host, else the path up
// to its first "/"), a space and the input (the rest of the path, decoded
// once as a URI component, else the `q` query parameter). Nothing for a
// link that does not parse, whose input does not decode, or that names no
// tool word. The word is left as written; the engine lower-cases it.
std::optional<std::string> deepLinkCommand(std::string_view url);

}  // namespace quorvix::ui
