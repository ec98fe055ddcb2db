#pragma once

// The history of runs under the key `history`: newest first, at most 200.
// Large texts of an entry live beside the data file (history_payloads.h);
// a listed entry carries only their first bytes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "text/shared_text.h"
#include "tools/tool.h"

namespace quorvix::data {

inline constexpr std::string_view kHistoryKey = "history";
inline constexpr std::size_t kHistoryLimit = 200;

struct HistoryEntry {
  std::string id;
  std::int64_t timestamp = 0;  // ms since the Unix epoch
  text::SharedText command;    // its first bytes when commandPayload is set
  std::string toolId;
  tools::ToolResult result;    // output and copy value likewise
  std::string commandPayload;  // the payload holding the whole command, if any
  // The command is cut to its first bytes, though its record holds it whole:
  // listed before a save moved its texts out.
  bool commandCut = false;
};

// What a run hands over; the id and the time are given on recording.
struct HistoryRun {
  text::SharedText command;
  std::string toolId;
  tools::ToolResult result;
};

// Prepends the run with a new id and the current time and keeps the newest
// 200. The caller's thread only builds the record; the list is changed on
// the data file's writer thread.
void addHistoryEntry(DataFile& file, const tools::ToolEnv& env, HistoryRun run, DataDone done = {});

// The newest `limit` entries; records that are not history entries are
// skipped, and a value that is not a list reads as empty. Each text longer
// than kInlineTextLimit comes as its first bytes, as a moved-out text does,
// even while its record still holds it whole (between a run and the save
// that moves it out): the lists never copy megabytes.
std::vector<HistoryEntry> listHistory(const DataFile& file,
                                      std::size_t limit = std::numeric_limits<std::size_t>::max());

void clearHistory(DataFile& file, DataDone done = {});

// The entry's whole command. `done` runs at once when the entry or its
// record holds it, else on the data file's writer thread once its payload
// has been read; an error when neither is there any more.
using CommandDone = std::function<void(std::expected<std::string, std::string>)>;
void readWholeCommand(DataFile& file, const HistoryEntry& entry, CommandDone done);

}  // namespace quorvix::data
