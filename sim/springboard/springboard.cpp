/*
 * Holds SpringBoard's shared helpers and its start-up sequence. defineSpringBoardClasses declares
 * every class before plug-ins load; startSpringBoard then makes the objects through messages,
 * lights the screen, and registers reachability last. record writes device trace entries, cls and
 * create reach classes through the runtime, and after and cancel wrap the world's event scheduler
 * with ids that are zero when nothing is pending.
 */
#include "sim/springboard/springboard.h"

#include <stdexcept>

#include "host/plist.h"
#include "host/trace_hook.h"
#include "sim/springboard/applications.h"
#include "sim/springboard/assistant.h"
#include "sim/springboard/biometric_monitor.h"
#include "sim/springboard/control_center.h"
#include "sim/springboard/lock_screen.h"
#include "sim/springboard/notifications_server.h"
#include "sim/springboard/reachability.h"
#include "sim/springboard/screenshot.h"
#include "sim/springboard/springboard_app.h"

namespace sim {

// ios9 comes from the configured system version string read as a float, e.g. 9.3 gives true and
// 8.4 false.
SpringBoard::SpringBoard(host::Process& process, const DeviceConfig& cfg)
    : proc(process),
      world(process.world()),
      config(cfg),
      ios9(host::stringFloatValue(cfg.info.systemVersion) >= 9.0f) {}

void SpringBoard::record(const std::string& what, host::TraceFields args) const {
  host::recordDevice(world, proc.name(), what,
                     std::span<const host::TraceField>(args.begin(), args.size()));
}

host::Class* SpringBoard::cls(const char* name) const {
  host::Class* c = proc.runtime().getClass(name);
  if (!c) throw std::logic_error(std::string("SpringBoard has no class ") + name);
  return c;
}

host::Id SpringBoard::create(const char* className) const {
  host::Id allocated = host::send<host::Id()>(cls(className), host::sels::alloc());
  return host::send<host::Id()>(allocated, host::sels::init());
}

host::EventId SpringBoard::after(int64_t delay_ns, std::function<void()> fn) {
  // SpringBoard's own work, whichever code was running when it was scheduled.
  return world.schedule(proc, world.now_ns() + delay_ns, nullptr, std::move(fn));
}

void SpringBoard::cancel(host::EventId& event) {
  // Accepts a zero id and always zeroes the caller's id, so a field can be cancelled repeatedly
  // without checks.
  if (event) world.cancel(event);
  event = 0;
}

void hideOverlays(SpringBoard& sb) {
  setAssistantVisible(sb, false);
  setControlCenter(sb, false);
  setAppSwitcher(sb, false);
  setReachabilityActive(sb, false);
}

void defineSpringBoardClasses(SpringBoard& sb) {
  defineSpringBoardClass(sb);
  defineLockScreenClasses(sb);
  defineBiometricMonitor(sb);
  defineReachabilityClasses(sb);
  defineScreenShotterClass(sb);
  defineAssistantClass(sb);
  defineApplicationClass(sb);
  defineNotificationServerClass(sb);
  defineControlCenterClass(sb);
}

void startSpringBoard(SpringBoard& sb) {
  createApplication(sb);
  biometricMonitor(sb);
  if (!sb.ios9) sb.lockScreenViewController = sb.create("SBLockScreenViewController");
  createAssistant(sb);
  createNotificationServer(sb);
  createControlCenter(sb);
  // Lighting the screen starts finger detection.
  lightScreen(sb, "boot");
  // After lightScreen, so the trigger registers once the screen is on and finger detection is
  // already running.
  startReachability(sb);
  sb.record("started", {{"systemVersion", sb.config.info.systemVersion}, {"ios9", sb.ios9}});
}

}  // namespace sim
