// The per-keystroke paths: suggestions for a typed line and detection of a
// large paste; and the Base64 codec's loops. Each benchmark first checks
// that it computes the right answer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/command_engine.h"
#include "engine/tool_registry.h"
#include "tools/base64.h"

namespace {

using quorvix::engine::CommandEngine;

// A failed check ends the whole program with status 1, so no benchmark after it runs or reports a
// time. Unlike assert, it still works in a build with NDEBUG.
void require(bool condition, const char* what) {
  if (!condition) {
    std::cerr << "wrong answer: " << what << '\n';
    std::exit(1);
  }
}

// A JSON document of about 10 MB, as a user might paste it.
std::string bigPaste() {
  std::string text = "[";
  // The shift binds tighter than the comparison, so the limit is 10 * 1,048,576 = 10,485,760
  // bytes; the text passes it by less than one row.
  while (text.size() < 10 << 20) {
    text += R"({"id": 12345, "name": "Grüße aus Köln", "tags": ["a", "b"], "ok": true},)";
  }
  // Each row ends in a comma, so a last element is needed before the bracket for the array to be
  // valid JSON.
  text += "null]";
  return text;
}

// The library may call this function several times while it settles on an iteration count. The
// engine and the checks stay outside the loop, so only getSuggestions is timed.
void BM_GetSuggestionsAliasRow(benchmark::State& state) {
  const quorvix::platform::FixedClock clock(0);
  quorvix::platform::SystemRandom random;
  const CommandEngine engine({clock, random});
  const std::string line = "b64 aGVsbG8gd29ybGQh";  // 20 characters: an alias row
  require(line.size() == 20, "line length");
  require(engine.getSuggestions(line).at(0).score == 95, "the alias row");
  for (auto _ : state) benchmark::DoNotOptimize(engine.getSuggestions(line));
}
BENCHMARK(BM_GetSuggestionsAliasRow);

void BM_GetSuggestionsSearchRows(benchmark::State& state) {
  const quorvix::platform::FixedClock clock(0);
  quorvix::platform::SystemRandom random;
  const CommandEngine engine({clock, random});
  const std::string line = "convert between yaml";  // 20 characters, no detection
  require(engine.getSuggestions(line).size() == 1, "search row for a description");
  for (auto _ : state) benchmark::DoNotOptimize(engine.getSuggestions(line));
}
BENCHMARK(BM_GetSuggestionsSearchRows);

void BM_DetectToolTenMegabytePaste(benchmark::State& state) {
  const std::string paste = bigPaste();
  const auto* tool = quorvix::engine::detectTool(paste);
  // The null test comes first because detectTool answers with a pointer, and reading its id needs
  // a tool to be there.
  require(tool != nullptr && tool->id == "json", "a JSON paste is detected as json");
  for (auto _ : state) benchmark::DoNotOptimize(quorvix::engine::detectTool(paste));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DetectToolTenMegabytePaste)->Unit(benchmark::kMillisecond);

void BM_DetectToolTenMegabyteBase64(benchmark::State& state) {
  std::string paste;
  while (paste.size() < 10 << 20) paste += "QUJDREVGR0hJSktMTU5PUA==";
  // The 24-character piece overshoots by 8; the cut leaves 10,485,760 characters, a multiple of
  // four.
  paste.resize(10 << 20);
  const auto* tool = quorvix::engine::detectTool(paste);
  require(tool != nullptr && tool->id == "base64", "a Base64 paste is detected as base64");
  for (auto _ : state) benchmark::DoNotOptimize(quorvix::engine::detectTool(paste));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DetectToolTenMegabyteBase64)->Unit(benchmark::kMillisecond);

// The Base64 codec's inner loops on 10 MB, each kernel the processor runs
// (arg 0 the plain loop, arg 1 AVX2), in pieces as qx writes them.
quorvix::tools::Base64Kernel kernelOf(const benchmark::State& state) {
  // The cast checks nothing, so the Arg values registered below must be the enum's own numbers.
  return static_cast<quorvix::tools::Base64Kernel>(state.range(0));
}

void BM_Base64EncodeTenMegabytes(benchmark::State& state) {
  const auto kernel = kernelOf(state);
  // This comes before any call to the kernel, since AVX2 instructions trap on a processor that
  // lacks them.
  if (!quorvix::tools::runsBase64Kernel(kernel))
    return state.SkipWithError("not on this processor");
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t kPiece = quorvix::tools::kBase64PieceBytes;
  std::string bytes;
  while (bytes.size() < 10 << 20) bytes += "The quick brown fox jumps over the lazy dog. ";
  // Whole pieces only, or the timed loop's last call would read past the end.
  bytes.resize(bytes.size() / kPiece * kPiece);
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string out(bytes.size() / 3 * 4, '\0');
  quorvix::tools::encodeGroups(kernel, in, bytes.size() / 3, out.data(), kAlphabet);
  // The buffer has no room for a padded group, so this holds only while the cut length is a
  // multiple of three.
  require(out == quorvix::tools::encodeBase64(bytes), "the encoding");
  // From here each piece overwrites the same buffer, which needs four characters for every three
  // bytes of one piece.
  out.resize(kPiece / 3 * 4);
  for (auto _ : state) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      quorvix::tools::encodeGroups(kernel, in + at, kPiece / 3, out.data(), kAlphabet);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64EncodeTenMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Base64DecodeTenMegabytes(benchmark::State& state) {
  const auto kernel = kernelOf(state);
  if (!quorvix::tools::runsBase64Kernel(kernel))
    return state.SkipWithError("not on this processor");
  std::string bytes;
  while (bytes.size() < 10 << 20) bytes += "The quick brown fox jumps over the lazy dog. ";
  const std::string text = quorvix::tools::encodeBase64(bytes);
  require(quorvix::tools::decodeBase64(text, kernel) == bytes, "the decoding");
  // 262,144 is a multiple of four, so a full piece never splits a group. The 13,981,020 characters
  // make 53 full pieces and one of 87,388, which substr cuts short by itself.
  constexpr std::size_t kPiece = 1 << 18;
  std::string out(quorvix::tools::Base64Decoder::roomFor(kPiece), '\0');
  for (auto _ : state) {
    // One decoder spans all the pieces of a pass and finish closes it, so each pass starts a new
    // one.
    quorvix::tools::Base64Decoder decoder(kernel);
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      benchmark::DoNotOptimize(
          decoder.decode(std::string_view(text).substr(at, kPiece), out.data()));
    }
    benchmark::DoNotOptimize(decoder.finish(out.data()));
  }
  // This rate counts Base64 characters, while the encoder's counts raw bytes, so the same data
  // weighs a third more here.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeTenMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Each check sits inside its benchmark, so a filter that leaves a benchmark out skips its check
// too.
BENCHMARK_MAIN();
