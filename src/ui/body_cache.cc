#include "ui/body_cache.h"

#include <utility>

#include "platform/background_thread.h"
#include "ui/highlight_output.h"
#include "ui/markdown_html.h"

namespace quorvix::ui {

BodyCache::BodyCache(platform::Loop& loop) : worker_(loop) {}

void BodyCache::highlightInBackground(std::function<void()> onReady, std::size_t fromBytes) {
  onReady_ = std::move(onReady);
  backgroundFromBytes_ = fromBytes;
}

bool BodyCache::isCurrent(std::string_view output, bool html, OutputFormat format) const {
  return body_ && body_->output.view().data() == output.data() &&
         body_->output.size() == output.size() && body_->html == html &&
         (html || body_->format == format);
}

const ResultBody& BodyCache::bodyFor(const tools::ToolResult& result, bool html,
                                     OutputFormat format) {
  const auto output = result.output.view();
  if (isCurrent(output, html, format)) return *body_;
  auto built = std::make_unique<ResultBody>();
  built->output = result.output;
  built->html = html;
  built->format = format;
  built->generation = ++generations_;
  if (html) {
    built->lines.emplace(sanitizeMarkdownHtml(output));
  } else if (!onReady_ || output.size() < backgroundFromBytes_) {
    built->lines.emplace(highlightOutput(output, format));
  } else {
    // The output itself is shown plain until the worker has its display form
    // (the pretty or compact JSON) highlighted: reformatting hundreds of
    // megabytes here would hold up the first frame, and a formatter's output
    // reads the same either way.
    auto shown = result.output.shared();
    built->plain.emplace(shown);
    if (!highlightLater(std::move(shown), format, built->generation)) {
      built->plain.reset();
      built->lines.emplace(highlightOutput(output, format));
    }
  }
  body_ = std::move(built);
  return *body_;
}

void BodyCache::release() {
  body_.reset();
}

bool BodyCache::highlightLater(std::shared_ptr<const std::string> output, OutputFormat format,
                               std::uint64_t generation) {
  // False when no thread is to be had: highlight here and now. Out of
  // memory, the body stays plain.
  return worker_.start<std::shared_ptr<HtmlLines>>(
      [output = std::move(output), format] {
        platform::yieldToInteractiveThreads();
        return std::make_shared<HtmlLines>(highlightOutput(*output, format));
      },
      [this, generation](std::shared_ptr<HtmlLines> lines) {
        highlighted(generation, std::move(*lines));
      });
}

void BodyCache::highlighted(std::uint64_t generation, HtmlLines lines) {
  // A body for another result or format has taken its place meanwhile.
  if (!body_ || body_->generation != generation) return;
  body_->lines.emplace(std::move(lines));
  body_->plain.reset();
  onReady_();
}

}  // namespace quorvix::ui
