/*
 * Turns the events of a data device into a small record of live offers. An offer is first entered
 * with no types, its own listener then fills them in, and a later selection or enter event says
 * what the offer is for. Offers are destroyed when replaced, when a drag leaves, or in clear().
 * The listeners hold the object's raw address, so it must outlive their dispatching.
 */
#include "shell/wayland_offers.h"

#include <wayland-client.h>

#include <cstdint>

#include "shell/guarded_call.h"

namespace quorvix::shell {

struct WaylandOffers::Events {
  static WaylandOffers& of(void* data) { return *static_cast<WaylandOffers*>(data); }

  static void onType(void* data, wl_data_offer* offer, const char* type) {
    guardedCall([&] {
      const auto found = of(data).offers_.find(offer);
      if (found != of(data).offers_.end()) found->second.emplace_back(type);
    });
  }
  static void onSourceActions(void*, wl_data_offer*, std::uint32_t) {}
  static void onAction(void*, wl_data_offer*, std::uint32_t) {}

  static void onOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    guardedCall([&] {
      of(data).offers_.emplace(offer, std::vector<std::string>{});
      // Listening must start within this event: the offer's types are announced right after it and
      // would otherwise be lost.
      wl_data_offer_add_listener(offer, &kOfferListener, data);
    });
  }
  static void onEnter(void* data, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t,
                      wl_fixed_t, wl_data_offer* offer) {
    guardedCall([&] {
      WaylandOffers& offers = of(data);
      if (offers.dragged_ != nullptr) offers.forget(offers.dragged_);
      offers.dragged_ = offer;
    });
  }
  static void onLeave(void* data, wl_data_device*) {
    guardedCall([&] {
      WaylandOffers& offers = of(data);
      if (offers.dragged_ != nullptr) offers.forget(offers.dragged_);
    });
  }
  static void onMotion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void onDrop(void*, wl_data_device*) {}
  static void onSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    guardedCall([&] {
      WaylandOffers& offers = of(data);
      // A null `offer` means an empty clipboard: the old one is still let go. The same offer
      // announced again must not be destroyed, since it is stored again below.
      if (offers.selection_ != nullptr && offers.selection_ != offer) {
        offers.forget(offers.selection_);
      }
      offers.selection_ = offer;
    });
  }

  static constexpr wl_data_offer_listener kOfferListener = {onType, onSourceActions, onAction};
  static constexpr wl_data_device_listener kDeviceListener = {onOffer,  onEnter, onLeave,
                                                              onMotion, onDrop,  onSelection};
};

void WaylandOffers::clear() {
  for (const auto& [offer, types] : offers_) wl_data_offer_destroy(offer);
  offers_.clear();
  selection_ = nullptr;
  dragged_ = nullptr;
}

void WaylandOffers::listen(wl_data_device* device) {
  wl_data_device_add_listener(device, &Events::kDeviceListener, this);
}

const std::vector<std::string>* WaylandOffers::selectionTypes() const {
  // With no selection the null key matches no entry, so the result is null.
  const auto found = offers_.find(selection_);
  return found != offers_.end() ? &found->second : nullptr;
}

// Takes the member itself by reference, so selection_ or dragged_ ends null instead of dangling;
// the erase needs the pointer before that.
void WaylandOffers::forget(wl_data_offer*& offer) {
  offers_.erase(offer);
  wl_data_offer_destroy(offer);
  offer = nullptr;
}

}  // namespace quorvix::shell
