// The per-keystroke paths: suggestions for a typed line and detection of a
// large paste. Each benchmark first checks that it computes the right answer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/command_engine.h"
#include "engine/tool_registry.h"

namespace {

using quorvix::engine::CommandEngine;

void require(bool condition, const char* what) {
  if (!condition) {
    std::cerr << "wrong answer: " << what << '\n';
    std::exit(1);
  }
}

// A JSON document of about 10 MB, as a user might paste it.
std::string bigPaste() {
  std::string text = "[";
  while (text.size() < 10 << 20) {
    text += R"({"id": 12345, "name": "Grüße aus Köln", "tags": ["a", "b"], "ok": true},)";
  }
  text += "null]";
  return text;
}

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
  require(tool != nullptr && tool->id == "json", "a JSON paste is detected as json");
  for (auto _ : state) benchmark::DoNotOptimize(quorvix::engine::detectTool(paste));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DetectToolTenMegabytePaste)->Unit(benchmark::kMillisecond);

void BM_DetectToolTenMegabyteBase64(benchmark::State& state) {
  std::string paste;
  while (paste.size() < 10 << 20) paste += "QUJDREVGR0hJSktMTU5PUA==";
  paste.resize(10 << 20);
  const auto* tool = quorvix::engine::detectTool(paste);
  require(tool != nullptr && tool->id == "base64", "a Base64 paste is detected as base64");
  for (auto _ : state) benchmark::DoNotOptimize(quorvix::engine::detectTool(paste));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DetectToolTenMegabyteBase64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
