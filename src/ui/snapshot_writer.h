#pragma once

// The snapshot of the launcher's state that a page draws, as one line of
// JSON (page_protocol.md).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/body_cache.h"
#include "ui/launcher.h"
#include "ui/page_report.h"

namespace quorvix::ui {

// One per page: it knows which input text that page has already been sent.
class SnapshotWriter {
 public:
  // With `alwaysSendInput`, every snapshot carries `inputText`; otherwise
  // only those after the launcher set it.
  SnapshotWriter(const Launcher& launcher, BodyCache& bodies, bool alwaysSendInput);

  // The snapshot now, with `extra` members (JSON text without braces)
  // appended when given.
  std::string write(const PageReport& report, std::string_view extra);

 private:
  void appendResultArea(std::string& out, const PageReport& report);
  // The shown output's length in UTF-16 code units, counted once per output:
  // every snapshot carries it, and counting a result of megabytes anew took
  // longer than a frame at each key and scroll.
  std::size_t outputUnits(const text::SharedText& output);

  const Launcher& launcher_;
  BodyCache& bodies_;
  bool alwaysSendInput_;
  std::optional<std::uint64_t> inputVersionSent_;
  // Held, so that no other text can take its address while it is kept.
  std::shared_ptr<const std::string> countedOutput_;
  std::size_t countedUnits_ = 0;
};

}  // namespace quorvix::ui
