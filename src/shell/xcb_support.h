#pragma once

// What the threads that speak to the X server themselves (the clipboard's
// reader and owner) share of xcb.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quorvix::shell::xcb {

// xcb hands out replies and events from malloc.
struct FreeWithC {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeWithC>;

inline xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
  const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// An event's type, without the bit that says it was sent by a client.
inline int eventType(const xcb_generic_event_t& event) {
  return event.response_type & 0x7f;
}

}  // namespace quorvix::shell::xcb
