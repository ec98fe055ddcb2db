#pragma once

#include <string>

#include "platform/random_source.h"

namespace quorvix::data {

// A random version 4 UUID (RFC 9562) in lower-case canonical form, the id
// of every stored record and clipboard entry.
std::string newRecordId(platform::RandomSource& random);

}  // namespace quorvix::data
