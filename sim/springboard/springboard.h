// The simulated SpringBoard: the state its classes share, and its start-up. Each file beside this
// one defines a few of SpringBoard's classes; their method bodies read and change this state, and
// whenever SpringBoard calls one of its own methods that a plug-in may replace, it sends the
// message, so that a replacement intercepts it as it would on a phone.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "host/foundation.h"
#include "host/process.h"
#include "host/trace_fields.h"
#include "host/world.h"
#include "sim/device.h"

namespace sim {

struct SpringBoard {
  SpringBoard(host::Process& process, const DeviceConfig& config);

  host::Process& proc;
  host::World& world;
  const DeviceConfig& config;
  const bool ios9;  // iOS 9's SpringBoard; iOS 8's otherwise

  // What the user sees.
  bool screenOn = false;
  bool uiLocked = false;
  std::string foregroundApp;
  bool appSwitcher = false;
  bool reachabilityActive = false;
  bool reachabilityEnabled = false;
  bool assistantVisible = false;
  bool controlCenter = false;
  int screenshots = 0;

  // The fingerprint sensor and its monitor.
  bool fingerDetection = false;
  bool matching = false;
  bool fingerOnSensor = false;
  bool lockScreenTopmost = false;  // what iOS 9's monitor was last told

  // The buttons as SpringBoard's own handlers saw them.
  bool menuDown = false;
  bool lockDown = false;
  bool menuChordTaken = false;  // this home press made a screenshot; its up does nothing
  bool lockChordTaken = false;  // the same for the lock press
  bool menuHeld = false;        // this home press was held long enough to open the assistant
  host::EventId menuTimer = 0;  // the double-tap window opened by the last single up
  host::EventId holdTimer = 0;
  host::EventId dimTimer = 0;  // the screen lit by a message goes dark again

  // SpringBoard's objects, made on first use (sharedInstance) or at start-up.
  host::Id app = nullptr;
  host::Id lockScreenManager = nullptr;
  host::Id userAgent = nullptr;
  host::Id lockScreenViewController = nullptr;  // iOS 8
  host::Id monitor = nullptr;
  host::Id trigger = nullptr;
  host::Id reachabilityManager = nullptr;
  host::Id screenShotter = nullptr;
  host::Id assistant = nullptr;
  host::Id notificationServer = nullptr;
  host::Id pushConnection = nullptr;
  host::Id controlCenterHandler = nullptr;
  std::map<std::string, host::Id> applications;

  host::Ivar observersIvar = nullptr;
  host::Ivar screenIsOffIvar = nullptr;

  // A device record ("device.<what>") from SpringBoard; written straight from its arguments, which
  // become JSON only when the record is kept.
  void record(const std::string& what, host::TraceFields args = {}) const;
  host::Class* cls(const char* name) const;  // one of SpringBoard's classes; throws when absent
  // [[cls alloc] init], sent, so that plug-ins' replacements of init run.
  host::Id create(const char* className) const;
  host::EventId after(int64_t delay_ns, std::function<void()> fn);
  void cancel(host::EventId& event);
};

// SpringBoard's classes exist before the plug-ins load (the plug-ins replace their methods then).
void defineSpringBoardClasses(SpringBoard& sb);
// Hides whatever is shown over the screen (assistant, control center, app switcher,
// reachability), as when the screen goes off.
void hideOverlays(SpringBoard& sb);
// What SpringBoard does once its plug-ins are loaded: makes its application object, lights the
// screen, starts finger detection, enables reachability and registers its reachability trigger.
void startSpringBoard(SpringBoard& sb);

}  // namespace sim
