#pragma once

// Large texts kept beside the data file rather than in it: one file per
// distinct text in the folder quorvix-payloads next to quorvix.json, named by
// the text's SHA-256, so the same paste stored twice is one file. Files are
// written atomically with mode 0600 in a 0700 folder. The data file's lock
// must be held around every call, since writers share a temporary file and
// removal must not race a writer that is about to refer to a file.

#include <expected>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "data/disk_interface.h"

namespace quorvix::data {

class PayloadStore {
 public:
  PayloadStore(std::shared_ptr<DiskInterface> disk, std::string folder);

  // The payload folder beside the data file at `dataFilePath`.
  static std::string folderBeside(const std::string& dataFilePath);
  // True for a name that store() can give (64 lower-case hex digits); only
  // such names are ever read or removed.
  static bool isPayloadName(std::string_view name);

  // Puts the text on disk, synced, unless a payload of that name is there;
  // answers its name.
  std::expected<std::string, std::string> store(std::string_view text);
  std::expected<std::string, std::string> load(std::string_view name) const;
  // Removes every payload whose name is not in `keep`, and what an
  // interrupted write left; other files stay.
  std::expected<void, std::string> keepOnly(const std::set<std::string, std::less<>>& keep);

 private:
  std::string pathOf(std::string_view name) const;

  std::shared_ptr<DiskInterface> disk_;
  std::string folder_;
};

}  // namespace quorvix::data
