// The runtime settings: converted from the settings file at start and at each reload, paused and
// resumed at run time. The kept copy of the file is a retained NSDictionary, filled by a reload.
#pragma once

#include <ios/image.h>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

struct RuntimeSettings {
  Held cachedSettings;  // the kept copy; only a reload fills it
  // "tactora_enabled" as the kept copy holds it, read when the copy is kept: the copy never
  // changes while it is kept, and every sensor event asks.
  bool keptCopyEnabled = true;
  bool vibrationDisabled = false;
  float vibrationIntensity = 60.0f;  // always overwritten at start-up
  bool quickUnlockOrWake = false;
  double tapWindow_s = 0.2;
  bool runtimeDisabled = false;  // a flag, not a counter: the per-app pause

  // Replaces the kept copy (nil drops it).
  void keepCopy(id dictionary);
};

inline RuntimeSettings& runtimeSettings() { return ios::imageStatic<RuntimeSettings>(); }

}  // namespace tactora::TACTORA_NS
