// Recording a run with a full history: 200 entries whose results are 1 MB
// each. The launcher's thread only hands the entry over, so it must stay far
// under a millisecond however large the history; the writer thread's save
// (the results beside the file, the file itself a list of previews) is
// reported beside it. The stored file is checked first.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string>

#include "data/data_file.h"
#include "data/data_file_text.h"
#include "data/history.h"
#include "data/history_payloads.h"
#include "data/real_disk.h"
#include "text/shared_text.h"

namespace {

using namespace quorvix;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kEntryBytes = 1 << 20;

void require(bool condition, const char* what) {
  if (!condition) {
    std::cerr << "wrong answer: " << what << '\n';
    std::exit(1);
  }
}

// A pretty-printed JSON text of 1 MB, as a formatted result is: its quotes
// and line breaks are escaped when the file is written.
text::SharedText megabyteResult(std::size_t seed) {
  std::string text = "[\n";
  while (text.size() < kEntryBytes - 64) {
    text += "  {\"id\": " + std::to_string(seed++) + ", \"name\": \"Grüße\", \"ok\": true},\n";
  }
  text.resize(kEntryBytes - 2, ' ');
  text += "\n]";
  return text::SharedText(std::move(text));
}

data::DataResult waitForSave(const std::function<void(data::DataDone)>& start) {
  std::promise<data::DataResult> saved;
  auto result = saved.get_future();
  start([&saved](data::DataResult r) { saved.set_value(std::move(r)); });
  return result.get();
}

// A data file in a temporary folder holding a full history of 1 MB results.
class FullHistory {
 public:
  FullHistory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvix-bench-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "temporary folder");
    folder_ = pattern;
    path_ = folder_ + "/ai.quorvix.mac/quorvix.json";
    file_ = std::make_unique<data::DataFile>(std::make_shared<data::RealDisk>(), path_, clock_);

    for (std::size_t i = 0; i < data::kHistoryLimit; ++i) {
      data::addHistoryEntry(*file_, env_,
                            {"json -", "json", tools::ToolResult::ok(megabyteResult(i * 100000))});
    }
    require(file_->flush().has_value(), "the history is saved");
    check();
  }
  ~FullHistory() {
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  data::DataFile& file() { return *file_; }
  const tools::ToolEnv& env() const { return env_; }

 private:
  // The file on disk holds the 200 entries, newest first, each naming its
  // whole result beside the file; the file itself stays small.
  void check() const {
    auto disk = std::make_shared<data::RealDisk>();
    auto content = disk->readFile(path_);
    require(content.has_value(), "the file reads back");
    require(content->bytes.size() < 2 * kEntryBytes, "the file's size");
    auto members = data::readDataFileText(std::move(content->bytes));
    require(members.has_value() && members->size() == 1, "the file parses");
    const json::JsonArray& history = members->front().second.asArray();
    require(history.size() == data::kHistoryLimit, "200 entries");
    const auto newest = data::listHistory(*file_, 1);
    require(newest.size() == 1, "the newest entry lists");
    const json::JsonObject& stored = history.front().asObject();
    require(stored.find("id")->asString() == newest[0].id, "newest first");
    require(stored.find("result")->asObject().find("output")->asString() ==
                newest[0].result.output.view(),
            "the result's preview");
    data::PayloadStore payloads(disk, data::PayloadStore::folderBeside(path_));
    const auto whole = payloads.load(data::payloadOf(stored, "output"));
    require(whole.has_value() && whole->size() > kEntryBytes / 2 &&
                whole->starts_with(newest[0].result.output.view()),
            "the whole 1 MB result beside the file");
  }

  const platform::SystemClock clock_;
  platform::SystemRandom random_;
  const tools::ToolEnv env_{clock_, random_};
  std::string folder_;
  std::string path_;
  std::unique_ptr<data::DataFile> file_;
};

FullHistory& fullHistory() {
  static FullHistory history;
  return history;
}

// The launcher's side of recording a run: the call returns once the entry is
// handed to the writer. Timed per call, so the slowest call shows too.
void BM_RecordRunWithFullHistory(benchmark::State& state) {
  FullHistory& history = fullHistory();
  const text::SharedText result = megabyteResult(7);
  double slowest = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    data::addHistoryEntry(history.file(), history.env(),
                          {"json -", "json", tools::ToolResult::ok(result)});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    slowest = std::max(slowest, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["slowest_ms"] = slowest * 1e3;
  require(history.file().flush().has_value(), "the recorded runs are saved");
  require(data::listHistory(history.file()).size() == data::kHistoryLimit, "still 200 entries");
  if (slowest >= 1e-3) state.SkipWithError("a recording took 1 ms or more on the caller's thread");
}
BENCHMARK(BM_RecordRunWithFullHistory)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// The writer's side: one save of the file (serialise, write, sync, rename,
// sync the folder), timed from the change to its completion.
void BM_WriterSavesFullHistory(benchmark::State& state) {
  FullHistory& history = fullHistory();
  int round = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto saved = waitForSave([&](data::DataDone done) {
      history.file().writeKey("theme", round++ % 2 == 0 ? "light" : "dark", std::move(done));
    });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    require(saved.has_value(), "the save succeeds");
  }
}
BENCHMARK(BM_WriterSavesFullHistory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
