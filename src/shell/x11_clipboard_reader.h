#pragma once

// Reads the X clipboard's text over a connection of its own, on a thread of
// its own. The toolkit takes a large selection in pieces on the main loop
// and then converts and copies it there in one stretch, which holds the
// window for most of a second at 100 MB; here the bytes cross, are checked
// and are handed over without the main thread.
//
// It asks for UTF8_STRING only and takes the answer only when it is plainly
// text: valid UTF-8 without a NUL. Every other case (another format, no
// owner, a NUL inside) is left to the toolkit's reader, whose rules for
// them the app keeps.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quorvix::shell {

class X11ClipboardReader {
 public:
  enum class Outcome {
    text,        // the text is in `text`
    nothing,     // the owner did not answer in time, or the reader stopped
    askToolkit,  // not a case this reader takes: read it the toolkit's way
  };
  struct Result {
    Outcome outcome = Outcome::askToolkit;
    std::string text;
  };
  using Done = std::function<void(Result)>;

  // Connects to the X display named `displayName` when the first read comes
  // (a failed connection answers askToolkit). `patience` is how long a read
  // waits for each step of the owner's answer.
  explicit X11ClipboardReader(std::string displayName,
                              std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Stops a read under way; reads still queued are dropped unanswered.
  ~X11ClipboardReader();
  X11ClipboardReader(const X11ClipboardReader&) = delete;
  X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

  // Queues a read; `done` runs on the reader's thread.
  void read(Done done);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
