/*
 * Checks that MessagePieces holds back each piece that begins with kMorePieces, answering nullopt,
 * and that the first piece without the marker returns the held text, markers dropped, with its own
 * added.
 */
#include "ui/message_pieces.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvix::ui {
namespace {

TEST(MessagePiecesTest, JoinsPiecesIntoTheMessageTheyCut) {
  const std::string more(kMorePieces);
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    // One entry per piece: the loop below indexes it by the piece's position.
    std::vector<std::optional<std::string>> out;
  } cases[] = {
      {"whole messages pass", {R"({"a":1})", R"({"b":2})"}, {R"({"a":1})", R"({"b":2})"}},
      {"three pieces",
       {more + R"({"te)", more + R"(xt":"ab)", R"(c"})"},
       {std::nullopt, std::nullopt, R"({"text":"abc"})"}},
      {"a whole one after a joined one", {more + "{", "}", "{}"}, {std::nullopt, "{}", "{}"}},
      {"an empty middle piece", {more + "{", more, "}"}, {std::nullopt, std::nullopt, "{}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each row, so text held by one case can't leak into the next.
    MessagePieces pieces;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(pieces.add(c.pieces[i]), c.out[i]);
  }
}

TEST(MessagePiecesTest, ANewPageStartsAfresh) {
  MessagePieces pieces;
  // Leaves a message half held; unless clear() drops it, the hello below would come back joined to
  // it.
  EXPECT_EQ(pieces.add(std::string(kMorePieces) + R"({"type":"paste","te)"), std::nullopt);
  pieces.clear();  // the page that sent it reloaded
  EXPECT_EQ(pieces.add(R"({"type":"hello"})"), R"({"type":"hello"})");
}

}  // namespace
}  // namespace quorvix::ui
