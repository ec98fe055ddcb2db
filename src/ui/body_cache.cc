#include "ui/body_cache.h"

#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/background_thread.h"
#include "ui/highlight_output.h"
#include "ui/markdown_html.h"

namespace quorvix::ui {

// What a worker needs to hand its body back: cut by the cache's end, so a
// worker that finishes later finds no loop to post to and no cache.
struct BodyCache::WorkerLink {
  std::mutex mutex;
  platform::Loop* loop = nullptr;
  BodyCache* cache = nullptr;
};

BodyCache::BodyCache(platform::Loop& loop) : link_(std::make_shared<WorkerLink>()) {
  link_->loop = &loop;
  link_->cache = this;
}

BodyCache::~BodyCache() {
  const std::lock_guard lock(link_->mutex);
  link_->loop = nullptr;
  link_->cache = nullptr;
}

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
  try {
    std::thread([link = link_, output = std::move(output), format, generation] {
      platform::yieldToInteractiveThreads();
      std::shared_ptr<HtmlLines> lines;
      try {
        lines = std::make_shared<HtmlLines>(highlightOutput(*output, format));
      } catch (const std::bad_alloc&) {
        return;  // the body stays plain
      }
      const std::lock_guard lock(link->mutex);
      if (link->loop == nullptr) return;
      link->loop->post([link, lines, generation] {
        // The loop's thread, where the cache also ends: no race with it.
        if (link->cache != nullptr) link->cache->highlighted(generation, std::move(*lines));
      });
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // no thread to be had: highlight here and now
  }
}

void BodyCache::highlighted(std::uint64_t generation, HtmlLines lines) {
  // A body for another result or format has taken its place meanwhile.
  if (!body_ || body_->generation != generation) return;
  body_->lines.emplace(std::move(lines));
  body_->plain.reset();
  onReady_();
}

}  // namespace quorvix::ui
