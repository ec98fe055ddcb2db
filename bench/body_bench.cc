// The first window of a 17 MB formatted JSON result, as the text panel needs
// it right after Enter: highlighted and indexed whole (the headless driver's
// way, and what the page waited for before) against drawn plain, the
// highlighted body following from a worker thread. The plain window is
// checked first to hold the highlighted window's text.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "json/json_reformat.h"
#include "ui/highlight_output.h"
#include "ui/html_lines.h"
#include "ui/text_lines.h"

namespace {

using namespace quorvix::ui;

constexpr std::size_t kWindowLines = 200;

// csvjson's answer to 70,000 rows of ten long-named columns, compact: the
// panel shows it formatted, about 17 MB in 840,000 lines.
const std::string& bigResult() {
  static const std::string text = [] {
    const char* columns[] = {"identifier_number", "display_name", "active_flag", "score_value",
                             "region_code",       "team_name",    "level_rank",  "created_day",
                             "updated_day",       "owner_name"};
    std::string out = "[";
    for (int row = 0; row < 70000; ++row) {
      out += row == 0 ? "{" : ",{";
      for (int column = 0; column < 10; ++column) {
        if (column > 0) out += ',';
        out += '"';
        out += columns[column];
        out += "\":\"" + std::to_string((row + column) % 10) + '"';
      }
      out += '}';
    }
    return out + "]";
  }();
  return text;
}

std::string withoutSpans(const std::string& html) {
  std::string out;
  for (std::size_t pos = 0; pos < html.size();) {
    if (html.compare(pos, 6, "<span ") == 0 || html.compare(pos, 7, "</span>") == 0) {
      pos = html.find('>', pos) + 1;
      continue;
    }
    out += html[pos++];
  }
  return out;
}

std::string highlightedWindow() {
  const HtmlLines lines(highlightOutput(bigResult(), OutputFormat::Formatted));
  return lines.window(0, kWindowLines);
}

std::string plainWindow() {
  // The plain body of the formatter's output, which is already in the
  // display form.
  const TextLines lines(
      std::make_shared<const std::string>(quorvix::json::reformatJson(bigResult())->pretty));
  return lines.window(0, kWindowLines);
}

void check() {
  const std::string highlighted = highlightedWindow();
  const std::string plain = plainWindow();
  if (highlighted.find("<span") == std::string::npos || plain != withoutSpans(highlighted) ||
      plain.find("\"identifier_number\": \"0\"") == std::string::npos) {
    std::cerr << "wrong answer: the plain window is not the highlighted one's text\n";
    std::exit(1);
  }
}

void BM_FirstWindowHighlighted(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(highlightedWindow());
}
BENCHMARK(BM_FirstWindowHighlighted)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FirstWindowPlain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainWindow());
}
BENCHMARK(BM_FirstWindowPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  check();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
