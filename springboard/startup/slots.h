// The implementations the plug-in's replacements took the place of, one set per subsystem:
// calling a slot passes the call on to SpringBoard's own method.
#pragma once

#include <ios/image.h>

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

struct ButtonSlots {
  ios::MethodSlot<void(id)> menuButtonDown;
  ios::MethodSlot<void(id)> menuButtonUp;
  ios::MethodSlot<bool()> isMenuDoubleTapAllowed;
  ios::MethodSlot<void(bool)> saveScreenshot;
  ios::MethodSlot<bool()> reachabilitySupported;
  ios::MethodSlot<id()> reachabilitySharedInstance;
  ios::MethodSlot<void(id, id)> didReceiveIncomingMessage;
  ios::MethodSlot<void(id)> controlCenterSwipeBegan;  // touchesBegan: (iOS 8) or iOS 9's
};

struct IntakeSlots {
  ios::MethodSlot<void(id, int64_t)> handleBiometricEvent;
  ios::MethodSlot<void(id)> expirationTimerFired;
};

struct MonitorSlots {
  ios::MethodSlot<id()> monitorInit;
  ios::MethodSlot<void(id)> monitorAddObserver;
  ios::MethodSlot<void()> stopFingerDetection;
  ios::MethodSlot<void()> stopMatching;
  ios::MethodSlot<void()> noteScreenDidTurnOff;
  ios::MethodSlot<void()> noteScreenWillTurnOn;
  ios::MethodSlot<void(bool)> setLockScreenTopmost;     // iOS 9 only
  ios::MethodSlot<void(id)> lockScreenDidAuthenticate;  // iOS 8 only
};

struct AppStateSlots {
  ios::MethodSlot<void(uint32_t)> setApplicationState;
};

template <class Slots>
Slots& slots() {
  return ios::imageStatic<Slots>();
}

}  // namespace tactora::TACTORA_NS
