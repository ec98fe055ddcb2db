#pragma once

// Helpers for the tests that talk to the built `quorvix` program: running
// it as a child with its data in a temporary folder, and plain TCP sockets
// for requests that a well-behaved client would never send.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/node_oracle.h"

extern char** environ;

namespace quorvix::shell::probe {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

inline int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The exit code of a finished child, or 128 + the signal that ended it.
inline int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The program with `args`, HOME and XDG_DATA_HOME in `home`; its standard
// output on a pipe, its standard error passed through.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& home) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("HOME=") || entry.starts_with("XDG_")) continue;
      env.emplace_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    std::vector<std::string> argv{QUORVIX_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, QUORVIX_PROGRAM, &actions, nullptr, argp.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    out_ = pipeFds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Standard output up to its first line feed, waiting at most `timeout`.
  std::string readLine(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string line;
    char c = 0;
    while (true) {
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, msLeft(deadline)) <= 0) return line;
      if (read(out_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }
  // All of standard output until the program closes it.
  std::string readAll() {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

  // Waits for the exit, at most `timeout`; nothing if it is still running.
  std::optional<int> wait(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return exitCodeOf(status);
      }
      if (Clock::now() >= deadline) return std::nullopt;
      usleep(10'000);
    }
  }
  std::optional<int> stop(int signal, milliseconds timeout = milliseconds(20'000)) {
    kill(pid_, signal);
    return wait(timeout);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// `quorvix --serve` with its own data folder, once it has printed its URL.
class ServeProcess {
 public:
  explicit ServeProcess(std::vector<std::string> extraArgs = {})
      : child_(withServe(std::move(extraArgs)), home_.path()) {
    url_ = child_.readLine(milliseconds(20'000));
    const std::string_view prefix = "http://127.0.0.1:";
    const auto slash = url_.find("/?token=");
    if (url_.starts_with(prefix) && slash != std::string::npos) {
      port_ =
          static_cast<std::uint16_t>(std::stoi(url_.substr(prefix.size(), slash - prefix.size())));
      token_ = url_.substr(slash + 8);
    }
  }

  const std::string& url() const { return url_; }
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "http://" + host(); }
  std::string dataFile() const { return home_.path() + "/data/ai.quorvix.mac/quorvix.json"; }
  Child& child() { return child_; }

 private:
  static std::vector<std::string> withServe(std::vector<std::string> args) {
    args.insert(args.begin(), "--serve");
    return args;
  }

  quorvix::testing::TempDir home_;
  Child child_;
  std::string url_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// A TCP connection to 127.0.0.1 with blocking writes and reads bounded in time.
class RawSocket {
 public:
  explicit RawSocket(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  bool connected() const { return fd_ >= 0; }

  bool sendAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until `enough` says the bytes so far suffice, the peer closes, or
  // the time runs out; answers what came.
  template <typename Enough>
  std::string readUntil(Enough enough, milliseconds timeout = milliseconds(10'000)) {
    const auto deadline = Clock::now() + timeout;
    while (!enough(received_)) {
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, msLeft(deadline)) <= 0) break;
      char buffer[65536];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }
  bool closedByPeer() const { return closed_; }
  // Drops the first `count` bytes received.
  void consume(std::size_t count) { received_.erase(0, count); }

 private:
  int fd_ = -1;
  std::string received_;
  bool closed_ = false;
};

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Sends `request` (a whole HTTP/1.1 request) and reads one answer: its
// head and, when it says how long it is, its body.
inline HttpReply httpExchange(RawSocket& socket, std::string_view request) {
  HttpReply reply;
  if (!socket.sendAll(request)) return reply;
  std::string head;
  const std::string received = socket.readUntil([](const std::string& bytes) {
    const auto end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const auto length = bytes.find("Content-Length: ");
    if (length == std::string::npos || length > end) return true;
    return bytes.size() >= end + 4 + std::stoul(bytes.substr(length + 16));
  });
  const auto end = received.find("\r\n\r\n");
  if (end == std::string::npos || !received.starts_with("HTTP/1.")) return reply;
  reply.status = std::stoi(received.substr(9, 3));
  std::size_t line = received.find("\r\n") + 2;
  while (line < end) {
    const auto next = received.find("\r\n", line);
    const std::string field = received.substr(line, next - line);
    const auto colon = field.find(':');
    std::string name = field.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = field.substr(field.find_first_not_of(' ', colon + 1));
    line = next + 2;
  }
  if (const auto length = reply.headers.find("content-length"); length != reply.headers.end()) {
    reply.body = received.substr(end + 4, std::stoul(length->second));
  }
  socket.consume(received.size());
  return reply;
}

// One WebSocket frame from a client (so masked), with a payload length
// field that may claim more than `payload` holds.
inline std::string clientFrame(std::uint8_t opcode, std::string_view payload,
                               std::uint64_t claimedLength) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  if (claimedLength < 126) {
    frame += static_cast<char>(0x80 | claimedLength);
  } else if (claimedLength <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(claimedLength >> 8);
    frame += static_cast<char>(claimedLength & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame += static_cast<char>((claimedLength >> shift) & 0xFF);
    }
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

inline std::string clientFrame(std::uint8_t opcode, std::string_view payload) {
  return clientFrame(opcode, payload, payload.size());
}

// How a server's WebSocket conversation ended: with a close frame and its
// code, or with the connection simply closed (code 0); nothing if neither
// happened in time. Other frames on the way are skipped.
inline std::optional<int> serverCloseCode(RawSocket& socket,
                                          milliseconds timeout = milliseconds(10'000)) {
  // The length of the first whole frame in `bytes`, if it is all there.
  const auto frameLength = [](const std::string& bytes) -> std::optional<std::size_t> {
    if (bytes.size() < 2) return std::nullopt;
    std::size_t length = static_cast<unsigned char>(bytes[1]) & 0x7F;
    std::size_t head = 2;
    if (length >= 126) {
      const std::size_t digits = length == 126 ? 2 : 8;
      if (bytes.size() < 2 + digits) return std::nullopt;
      length = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
      }
      head += digits;
    }
    if (bytes.size() < head + length) return std::nullopt;
    return head + length;
  };
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const std::string bytes =
        socket.readUntil([&](const std::string& b) { return frameLength(b).has_value(); },
                         milliseconds(msLeft(deadline)));
    const auto length = frameLength(bytes);
    if (!length) return socket.closedByPeer() ? std::optional<int>(0) : std::nullopt;
    if ((static_cast<unsigned char>(bytes[0]) & 0x0F) == 0x8) {
      if (*length < 4) return 0;
      return (static_cast<unsigned char>(bytes[2]) << 8) | static_cast<unsigned char>(bytes[3]);
    }
    socket.consume(*length);
  }
  return std::nullopt;
}

// The request that opens a WebSocket at `target` ("/ws?token=…").
inline std::string upgradeRequest(std::string_view target, std::string_view host,
                                  std::optional<std::string_view> origin) {
  std::string request = "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
  if (origin) request += "Origin: " + std::string(*origin) + "\r\n";
  return request + "\r\n";
}

}  // namespace quorvix::shell::probe
