#include "tools/pending_digest.h"

#include <openssl/evp.h>

#include <array>
#include <optional>

#include "text/utf8.h"
#include "tools/labelled_lines.h"

namespace quorvix::tools {

namespace {

struct DigestLine {
  std::string_view label;
  const EVP_MD* (*algorithm)();
};

// The lines of the digest text, in order; the second is the copy value.
constexpr std::array<DigestLine, 3> kDigestLines = {{
    {"SHA-1", EVP_sha1},
    {"SHA-256", EVP_sha256},
    {"SHA-512", EVP_sha512},
}};
constexpr std::size_t kCopiedLine = 1;
constexpr std::size_t kLabelWidth = 12;

std::optional<std::string> hexDigest(const EVP_MD* algorithm, std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, algorithm, nullptr) != 1) {
    return std::nullopt;
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

bool isPending(const ToolResult& result) {
  const std::string* pending = result.findMeta(kPendingKey);
  const std::string* input = result.findMeta(kPendingInputKey);
  return pending && *pending == "true" && input && !input->empty();
}

std::expected<ToolResult, std::string> completePending(const ToolResult& result) {
  if (!isPending(result)) return result;
  // Digests are taken over the text as it leaves the launcher: UTF-8 with
  // every lone surrogate replaced by U+FFFD. Text that is UTF-8 already, as
  // nearly all is, is hashed where it lies rather than copied.
  const std::string& input = *result.findMeta(kPendingInputKey);
  std::string repaired;
  std::string_view bytes = input;
  if (!text::isValidUtf8(input)) {
    repaired = text::toWellFormed(input);
    bytes = repaired;
  }

  LabelledLines lines(kLabelWidth);
  std::string copied;
  for (std::size_t i = 0; i < kDigestLines.size(); ++i) {
    const DigestLine& line = kDigestLines[i];
    std::optional<std::string> hex = hexDigest(line.algorithm(), bytes);
    if (!hex) return std::unexpected(std::string(line.label) + " digest could not be computed");
    lines.add(line.label, *hex);
    if (i == kCopiedLine) copied = std::move(*hex);
  }

  ToolResult completed = ToolResult::ok(lines.take());
  completed.copyValue = SharedText(std::move(copied));
  return completed;
}

}  // namespace quorvix::tools
