// Built with TACTORA_IOS=8: reads tactora8's PluginState.
#include <memory>

#include "soak/plugin_peek.h"
#include "springboard/state.h"

namespace soak {

std::optional<int64_t> tapCountIos8(const host::Process& springBoard) {
  // Only an image named tactora8 that carries state answers; finding none gives nothing rather
  // than zero.
  for (const auto& image : springBoard.images())
    if (image->name == "tactora8" && image->state)
      return std::static_pointer_cast<tactora::ios8::PluginState>(image->state)->tapCount;
  return std::nullopt;
}

}  // namespace soak
