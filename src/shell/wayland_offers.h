#pragma once

// What a Wayland data device is told of: each offer with the types it
// announced, the newest selection among them and what is dragged over the
// window. Its events come on the queue of the device's maker, which
// dispatches them on one thread.

#include <map>
#include <string>
#include <vector>

struct wl_data_device;
struct wl_data_offer;

namespace quorvix::shell {

class WaylandOffers {
 public:
  WaylandOffers() = default;
  ~WaylandOffers() { clear(); }
  WaylandOffers(const WaylandOffers&) = delete;
  WaylandOffers& operator=(const WaylandOffers&) = delete;

  // Listens to `device`'s events; once, before any can come.
  void listen(wl_data_device* device);
  // The newest selection's types; none when the clipboard is empty or was
  // never announced.
  const std::vector<std::string>* selectionTypes() const;
  wl_data_offer* selection() const { return selection_; }
  // Lets go of every offer held; before the queue they answer on goes.
  void clear();

 private:
  struct Events;
  void forget(wl_data_offer*& offer);

  std::map<wl_data_offer*, std::vector<std::string>> offers_;
  wl_data_offer* selection_ = nullptr;
  wl_data_offer* dragged_ = nullptr;
};

}  // namespace quorvix::shell
