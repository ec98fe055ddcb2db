#pragma once

// The body of the shown result as the page draws it: highlighted or
// sanitised once, cut into lines, and kept while the same result is shown in
// the same format, so scrolling a large body costs only its window. A large
// text may be shown plain until its highlighted form, built on a worker
// thread, takes its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/loop.h"
#include "text/shared_text.h"
#include "tools/tool.h"
#include "ui/html_lines.h"
#include "ui/launcher_state.h"
#include "ui/loop_worker.h"
#include "ui/text_lines.h"

namespace quorvix::ui {

struct ResultBody {
  // Held, not only pointed at: while the body lives no other result's text
  // can take this address, so the address tells whether the body is current.
  text::SharedText output;
  bool html = false;
  OutputFormat format = OutputFormat::Formatted;
  std::uint64_t generation = 0;
  std::optional<HtmlLines> lines;
  std::optional<TextLines> plain;  // until `lines` is built

  std::size_t lineCount() const { return lines ? lines->lineCount() : plain->lineCount(); }
  std::string window(std::size_t first, std::size_t count) const {
    return lines ? lines->window(first, count) : plain->window(first, count);
  }
};

// One per page session, used on the loop's thread.
class BodyCache {
 public:
  explicit BodyCache(platform::Loop& loop);
  BodyCache(const BodyCache&) = delete;
  BodyCache& operator=(const BodyCache&) = delete;

  // From now on a text of `fromBytes` or more is kept plain at first and
  // highlighted on a worker thread; `onReady` runs on the loop once the
  // highlighted body has taken its place. Without this, every body is
  // highlighted before it is handed out.
  void highlightInBackground(std::function<void()> onReady, std::size_t fromBytes);

  // The body of `result` shown as HTML or as text in `format`: the kept one
  // when it is for the same output and view, else a new one.
  const ResultBody& bodyFor(const tools::ToolResult& result, bool html, OutputFormat format);
  // No result is shown: the kept body, which may hold hundreds of megabytes
  // of text and its highlighted form, goes.
  void release();

 private:
  bool isCurrent(std::string_view output, bool html, OutputFormat format) const;
  // False when no worker thread could be started.
  bool highlightLater(std::shared_ptr<const std::string> output, OutputFormat format,
                      std::uint64_t generation);
  void highlighted(std::uint64_t generation, HtmlLines lines);

  std::unique_ptr<ResultBody> body_;
  std::uint64_t generations_ = 0;
  std::function<void()> onReady_;
  std::size_t backgroundFromBytes_ = 0;
  // A body highlighted after the cache ended is dropped.
  LoopWorker worker_;
};

}  // namespace quorvix::ui
