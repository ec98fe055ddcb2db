#pragma once

// A reader of the system clipboard's text that takes the bytes off the main
// thread. The toolkit takes a large selection in small pieces on the main
// loop and then converts and copies it there in one stretch, which holds
// the window for seconds at 100 MB; a reader hands the whole text over once
// it has crossed and been checked.
//
// A reader takes only what is plainly text: valid UTF-8 without a NUL.
// Every other case (another format, no owner, a NUL inside) is left to the
// toolkit's reader, whose rules for them the app keeps.

#include <functional>
#include <string>

namespace quorvix::shell {

class ClipboardReader {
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

  ClipboardReader() = default;
  virtual ~ClipboardReader() = default;
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // Queues a read; `done` runs on the reader's thread.
  virtual void read(Done done) = 0;

  // The answer for bytes an owner handed over: the toolkit reads an empty
  // text as none, stops at a NUL and treats bytes that are not UTF-8 by
  // rules of its own, so those cases stay with it.
  static Result judge(std::string text);
};

}  // namespace quorvix::shell
