#pragma once

// Runs the built programs as the user would: a child process with its own
// data folder, standard input from a file, its answers collected, and a
// deadline after which it is killed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/node_oracle.h"

extern char** environ;

namespace quorvix::hostile {

// The longest a hostile input may keep a program busy before it answers. The
// launcher aims at about a second; the slack is for this shared machine.
constexpr double kAnswerBoundSeconds = 3.0;

inline std::string builtProgram(const char* variable, const char* fallback) {
  const char* given = std::getenv(variable);
  return given != nullptr ? std::string(given) : std::string(QUORVIX_BINARY_DIR) + fallback;
}
inline std::string qxProgram() {
  return builtProgram("QX_BIN", "/src/cli/qx");
}
inline std::string headlessProgram() {
  return builtProgram("QUORVIX_HEADLESS_BIN", "/src/ui/quorvix-headless");
}

struct ChildRun {
  int exitCode = -1;  // -1: killed by a signal or by the deadline
  bool timedOut = false;
  double seconds = 0;
  std::string out;
  std::string err;
};

// The environment of this process with the data folder and home replaced,
// so that no run touches the real user's files.
inline std::vector<std::string> childEnvironment(const std::string& dataHome) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("XDG_DATA_HOME=") || text.starts_with("HOME=")) continue;
    env.emplace_back(text);
  }
  env.push_back("XDG_DATA_HOME=" + dataHome);
  env.push_back("HOME=" + dataHome);
  return env;
}

inline std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs `argv` with `input` on standard input. Scratch files live in `scratch`.
inline ChildRun runChild(std::vector<std::string> argv, const std::string& dataHome,
                         std::string_view input, const testing::TempDir& scratch,
                         double deadlineSeconds = 120) {
  const std::string inPath = scratch.file("child.in");
  const std::string outPath = scratch.file("child.out");
  const std::string errPath = scratch.file("child.err");
  testing::writeFile(inPath, input);
  std::vector<std::string> env = childEnvironment(dataHome);
  auto args = pointersTo(argv);
  auto envp = pointersTo(env);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  ChildRun run;
  if (pid < 0) return run;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > deadlineSeconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = testing::readFile(outPath);
  run.err = testing::readFile(errPath);
  return run;
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string dataFileIn(const std::string& dataHome) {
  return dataHome + "/ai.quorvix.mac/quorvix.json";
}

}  // namespace quorvix::hostile
