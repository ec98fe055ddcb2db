/*
 * Stores texts as files named by the SHA-256 of their content, in a folder next to the data file.
 * Equal texts therefore share one file, and storing a text again costs a hash and a stat. Names
 * are checked for their form before a file is loaded or removed. Cleaning up takes the set of
 * names still in use, so it must be gathered from the current history first.
 */
#include "data/payload_store.h"

#include <openssl/evp.h>

#include <array>

namespace quorvix::data {

namespace {

constexpr std::string_view kFolderName = "quorvix-payloads";
// A SHA-256 digest has 32 bytes, each written as two hex digits.
constexpr std::size_t kNameLength = 64;

std::string sha256Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAF becomes "af". The digits are lower case, the one form
    // isPayloadName accepts.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

}  // namespace

PayloadStore::PayloadStore(std::shared_ptr<DiskInterface> disk, std::string folder)
    : disk_(std::move(disk)), folder_(std::move(folder)) {}

std::string PayloadStore::folderBeside(const std::string& dataFilePath) {
  const std::size_t slash = dataFilePath.find_last_of('/');
  if (slash == std::string::npos) return std::string(kFolderName);
  // The slash is kept, so "/a/quorvix.json" gives "/a/quorvix-payloads" and a file at the root
  // still gets an absolute path.
  return dataFilePath.substr(0, slash + 1) + std::string(kFolderName);
}

bool PayloadStore::isPayloadName(std::string_view name) {
  if (name.size() != kNameLength) return false;
  for (const char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string PayloadStore::pathOf(std::string_view name) const {
  return folder_ + "/" + std::string(name);
}

std::expected<std::string, std::string> PayloadStore::store(std::string_view text) {
  std::string name = sha256Hex(text);
  const std::string path = pathOf(name);
  // A payload of that name holds that text: it was synced before its name
  // was ever written anywhere.
  auto existing = disk_->stat(path);
  if (!existing) return std::unexpected(std::move(existing.error()));
  // A file of another length under this name is not taken as the payload and is written anew.
  if (*existing && (*existing)->size == static_cast<std::int64_t>(text.size())) return name;
  if (auto made = disk_->makeDirectories(folder_); !made) {
    return std::unexpected(std::move(made.error()));
  }
  // The text goes out as a single piece, so there is nothing left to stop when the sink answers
  // false.
  auto written = disk_->replaceFile(path, [text](const ContentSink& sink) { sink(text); });
  if (!written) return std::unexpected(std::move(written.error()));
  return name;
}

std::expected<std::string, std::string> PayloadStore::load(std::string_view name) const {
  if (!isPayloadName(name)) return std::unexpected("not a payload name: " + std::string(name));
  auto content = disk_->readFile(pathOf(name));
  if (!content) return std::unexpected(std::move(content.error().message));
  return std::move(content->bytes);
}

std::expected<void, std::string> PayloadStore::keepOnly(
    const std::set<std::string, std::less<>>& keep) {
  auto names = disk_->listFolder(folder_);
  if (!names) return std::unexpected(std::move(names.error()));
  for (const std::string& name : *names) {
    // A temporary file is a write that a crash cut short: no writer runs
    // while the lock is held.
    const std::string_view payload =
        name.ends_with(".tmp") ? std::string_view(name).substr(0, name.size() - 4) : name;
    // With N in `keep`, the file N stays, but "N.tmp" goes, since it differs from its payload
    // name. A file such as "notes.txt" is not a payload and is left alone.
    if (!isPayloadName(payload) || (payload == name && keep.contains(name))) continue;
    // The first failed removal ends the pass; files not yet reached stay until a later call.
    if (auto removed = disk_->removeFile(pathOf(name)); !removed) return removed;
  }
  return {};
}

}  // namespace quorvix::data
