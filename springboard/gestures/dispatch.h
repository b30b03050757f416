// Gesture action dispatch: what a single tap, a double tap, a hold and a tap-then-hold do, by
// the action code stored under each gesture's settings key.
#pragma once

#include <cstdint>
#include <optional>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

enum class Action { None, Home, AppSwitcher, Sleep, Assistant, Reachability, Screenshot };

// The action each key's code selects; `code` is nothing when the key is missing.
Action doubleTapAction(std::optional<int32_t> code);
Action plainHoldAction(std::optional<int32_t> code);
Action tapThenHoldAction(std::optional<int32_t> code);

void runAction(Action action);

// Added to the trigger class.
void tapTimerFired(id self, SEL cmd, id timer);
void holdTimerFired(id self, SEL cmd, id timer);
void performSingleTapAction();

}  // namespace tactora::TACTORA_NS
