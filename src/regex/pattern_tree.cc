/*
 * Tells lookaround nodes from others, and lookbehinds from lookaheads.
 */
#include "regex/pattern_tree.h"

namespace quorvix::regex {

bool isLook(const Node& node) {
  return node.kind == NodeKind::Look;
}

bool isBehind(const Node& node) {
  // Every node carries a look value, but it counts only for Look nodes.
  return node.kind == NodeKind::Look &&
         (node.look == LookKind::Behind || node.look == LookKind::NegativeBehind);
}

}  // namespace quorvix::regex
