#pragma once

// Helpers for the data tests: waiting for completions that run on the data
// file's writer, and ids that can be told apart.

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "data/data_file.h"
#include "platform/clock.h"
#include "platform/random_source.h"

namespace quorvix::data {

// Starts an operation with a completion and waits for the value it gets.
template <typename Value>
Value waitFor(const std::function<void(std::function<void(Value)>)>& start) {
  std::promise<Value> promise;
  auto future = promise.get_future();
  start([&promise](Value value) { promise.set_value(std::move(value)); });
  return future.get();
}

inline std::unique_ptr<DataFile> openLoaded(std::shared_ptr<DiskInterface> disk, std::string path,
                                            const platform::Clock& clock) {
  auto file = std::make_unique<DataFile>(std::move(disk), std::move(path), clock);
  waitFor<bool>([&](std::function<void(bool)> done) { file->whenLoaded([done] { done(true); }); });
  return file;
}

// Random bytes 0, 1, 2, ... so that each id differs from the last.
class CountingRandom final : public platform::RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    for (std::byte& b : out) b = static_cast<std::byte>(next_++);
  }

 private:
  unsigned next_ = 0;
};

}  // namespace quorvix::data
