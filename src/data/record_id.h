#pragma once

#include <string>

#include "tools/clock.h"

namespace quorvix::data {

// A random version 4 UUID (RFC 9562) in lower-case canonical form, the id
// of every stored record and clipboard entry.
std::string newRecordId(tools::RandomSource& random);

}  // namespace quorvix::data
