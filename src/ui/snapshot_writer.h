#pragma once

// The snapshot of the launcher's state that a page draws, as one line of
// JSON (page_protocol.md).

#include <cstdint>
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

  const Launcher& launcher_;
  BodyCache& bodies_;
  bool alwaysSendInput_;
  std::optional<std::uint64_t> inputVersionSent_;
};

}  // namespace quorvix::ui
