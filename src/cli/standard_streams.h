#pragma once

#include <string>
#include <string_view>

namespace quorvix::cli {

// The process's standard streams, behind an interface so that tests can run
// qx in memory.
class StandardStreams {
 public:
  virtual ~StandardStreams() = default;
  virtual bool inputIsTerminal() const = 0;
  // Appends the whole of standard input.
  virtual void readInput(std::string& out) = 0;
  virtual void writeOut(std::string_view text) = 0;
  virtual void writeErr(std::string_view text) = 0;
};

class ProcessStreams final : public StandardStreams {
 public:
  bool inputIsTerminal() const override;
  void readInput(std::string& out) override;
  void writeOut(std::string_view text) override;
  void writeErr(std::string_view text) override;
};

}  // namespace quorvix::cli
