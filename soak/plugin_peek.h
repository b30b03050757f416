// A look inside the SpringBoard plug-in's own state, for the one invariant no trace record shows
// (the tap count). Each variant's state type lives in its own namespace, so each has its own
// file, built with that variant's TACTORA_IOS.
#pragma once

#include <cstdint>
#include <optional>

#include "host/process.h"

namespace soak {

// The tap count of the tactora8 / tactora9 image loaded in `springBoard`, or nothing when that
// image is not loaded there.
std::optional<int64_t> tapCountIos8(const host::Process& springBoard);
std::optional<int64_t> tapCountIos9(const host::Process& springBoard);

}  // namespace soak
