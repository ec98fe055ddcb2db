// The page protocol's events, each input one event line, on one launcher
// that lives across inputs (as a page's session does) over an in-memory disk.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/fake_disk.h"
#include "fuzz_input.h"
#include "ui/headless_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  // OpenSSL reads its configuration once, on whichever thread asks first.
  // Left to the data file's writer (hashing a large text), that thread's
  // error state outlived it and was reported as a leak at exit; read here,
  // on the fuzzer's own thread, it is freed by OpenSSL's clean-up.
  static const bool cryptoReady = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;
  (void)cryptoReady;
  static ui::HeadlessDriver driver{std::make_shared<data::FakeDisk>(), "/home/fuzz/quorvix.json",
                                   1700000000000};
  const auto line = fuzz::asUtf8(fuzz::asText(data, size));
  (void)driver.handleLine(line);
  return 0;
}
