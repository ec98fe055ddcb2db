#pragma once

// The names of the user's aliases, for shell completion: read from the data
// file as it streams past, keeping only the `aliases` member, so that a
// history of hundreds of megabytes costs one pass of reading and no memory.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quorvix::cli {

// Fills `buffer` with up to `size` bytes and answers how many; 0 at the end
// (or on a read error, which ends the reading the same way).
using ChunkReader = std::function<std::size_t(char* buffer, std::size_t size)>;

// The names of the aliases under the top-level key `aliases`, in stored
// order. The data file's writer writes each key once, so reading stops at
// the end of the first such member. A file that is not a JSON object, or
// whose `aliases` member is cut short or not valid JSON, gives none.
std::vector<std::string> streamAliasNames(const ChunkReader& read);

// The same over the file at `path`; a missing file gives none.
std::vector<std::string> aliasNamesInFile(const std::string& path);

// What a line may begin with, one per line, each once: the tool ids, the
// built-in aliases, then the user's aliases from the data file at
// `dataPath` (none when there is no data file). What `qx --names` prints.
std::string completionWords(const std::expected<std::string, std::string>& dataPath);

}  // namespace quorvix::cli
