// Built with TACTORA_IOS=9: reads tactora9's gesture state.
#include <typeinfo>

#include "soak/plugin_peek.h"
#include "springboard/gestures/gesture_state.h"

namespace soak {

std::optional<int64_t> tapCountIos9(const host::Process& springBoard) {
  using tactora::ios9::GestureState;
  for (const auto& image : springBoard.images()) {
    if (image->name != "tactora9") continue;
    // Looked up, not made: peeking must not give the image a variable it never used.
    for (const auto& [type, value] : image->statics)
      if (*type == typeid(GestureState)) return static_cast<GestureState*>(value.get())->tapCount();
    return 0;
  }
  return std::nullopt;
}

}  // namespace soak
