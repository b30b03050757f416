// Built with TACTORA_IOS=9: reads tactora9's PluginState.
#include <memory>

#include "soak/plugin_peek.h"
#include "springboard/state.h"

namespace soak {

std::optional<int64_t> tapCountIos9(const host::Process& springBoard) {
  for (const auto& image : springBoard.images())
    if (image->name == "tactora9" && image->state)
      return std::static_pointer_cast<tactora::ios9::PluginState>(image->state)->tapCount;
  return std::nullopt;
}

}  // namespace soak
