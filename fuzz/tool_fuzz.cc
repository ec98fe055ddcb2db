// Every tool's execute, detect, explain and write, through the registry: the
// first byte picks the tool, the rest is its input. Besides not crashing,
// every answer must be sound text, the tools that have an inverse must give
// their input back through it, and a tool that writes in pieces must write
// what it answers whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tool_registry.h"
#include "fuzz_input.h"
#include "platform/clock.h"
#include "support/no_random.h"
#include "text/percent_encoding.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tools/base64.h"

namespace {

using namespace quorvix;

void requireSoundResult(std::string_view input, const tools::ToolResult& result) {
  fuzz::requireSoundOutput(input, result.output.view(), "a tool's output is sound text");
  if (result.copyValue) {
    fuzz::requireSoundOutput(input, result.copyValue->view(), "a tool's copy value is sound text");
  }
  fuzz::require(text::isValidUtf8(result.error), "a tool's error is UTF-8", result.error);
}

// Bytes as the byte view shows them: each byte one character U+0000..U+00FF.
std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) text::appendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

bool isReadableByte(unsigned char b) {
  return (b >= 0x09 && b <= 0x0D) || (b >= 0x20 && b <= 0x7E) || b == 0xA0;
}

// Base64 both ways. Any bytes come back from their encoding; the tool decodes
// a canonical encoding of readable bytes to exactly their text, and encodes
// the encoding of any other bytes (it is ASCII, so its own byte view).
void checkBase64(std::string_view raw, const tools::Tool& tool, const tools::ToolEnv& env) {
  const std::string encoded = tools::encodeBase64(raw);
  const auto decoded = tools::decodeBase64(encoded);
  fuzz::require(decoded && *decoded == raw, "Base64 decodes its own encoding");
  if (encoded.size() < 4) return;
  bool readable = true;
  for (const char c : raw) readable = readable && isReadableByte(static_cast<unsigned char>(c));
  const auto result = tool.execute(encoded, env);
  fuzz::require(result.success, "base64 answers a canonical encoding", result.error);
  const std::string expected = readable ? latin1ToUtf8(raw) : tools::encodeBase64(encoded);
  fuzz::require(result.output.view() == expected, "base64 decodes readable bytes exactly",
                result.output.view());
}

// Percent-encoding gives the text back; the url tool decodes what it encoded.
void checkUrl(std::string_view text, const tools::Tool& tool, const tools::ToolEnv& env) {
  const auto encoded = text::encodeUriComponent(text);
  if (!encoded) return;
  const auto decoded = text::decodeUriComponent(*encoded);
  fuzz::require(decoded && *decoded == text, "percent-encoding decodes its own encoding");
  const std::string_view trimmed = text::trim(text);
  const auto first = tool.execute(trimmed, env);
  if (first.findMeta("action") == nullptr || *first.findMeta("action") != "encoded") return;
  if (first.output.view() == trimmed) return;  // nothing needed escaping
  const auto second = tool.execute(first.output.view(), env);
  fuzz::require(second.success && second.output.view() == trimmed, "url decodes what it encoded",
                second.output.view());
}

// Pieces joined, to compare with an output held whole.
class JoinedPieces final : public tools::OutputSink {
 public:
  void write(std::string_view piece) override { text += piece; }
  std::string text;
};

// A tool that can write its output in pieces writes what it answers whole,
// and fails where it fails, writing nothing.
void checkWrite(std::string_view input, const tools::ToolResult& whole, const tools::Tool& tool,
                const tools::ToolEnv& env) {
  JoinedPieces pieces;
  const auto written = tool.write(input, env, pieces);
  fuzz::require(written.success == whole.success && written.error == whole.error,
                "a tool written in pieces succeeds and fails as it does whole", written.error);
  fuzz::require(pieces.text == whole.output.view(), "a tool's pieces join to its whole output",
                pieces.text);
}

// The json tool's pretty form is a fixed point of the tool.
void checkJson(const tools::ToolResult& first, const tools::Tool& tool, const tools::ToolEnv& env) {
  if (!first.success) return;
  const auto second = tool.execute(first.output.view(), env);
  fuzz::require(second.success && second.output.view() == first.output.view(),
                "json of its own output gives the same output", second.output.view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static platform::FixedClock clock{1700000000000};
  static tools::NoRandom random;
  const tools::ToolEnv env{clock, random};
  const auto all = engine::listTools();
  const auto& tool = all[data[0] % all.size()];
  const std::string_view raw = fuzz::asText(data + 1, size - 1);
  const auto input = fuzz::asUtf8(raw);
  const auto result = tool.execute(input, env);
  requireSoundResult(input, result);
  if (tool.detect != nullptr) (void)tool.detect(input);
  if (tool.explain != nullptr) {
    // An explanation may show decoded bytes as they are, a NUL among them
    // (base64 explains any decoding), but never an ill-formed byte.
    if (const auto explanation = tool.explain(input, env)) {
      fuzz::require(fuzz::isCoreText(*explanation), "an explanation is sound text", *explanation);
    }
  }
  if (tool.write != nullptr) checkWrite(input, result, tool, env);
  if (tool.id == "base64") checkBase64(raw, tool, env);
  if (tool.id == "url") checkUrl(input, tool, env);
  if (tool.id == "json") checkJson(result, tool, env);
  return 0;
}
