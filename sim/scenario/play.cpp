/*
 * Turns one timeline action into the matching Device call, chosen by its kind. The button presses
 * run the clock between press and release, and the settings-file kinds rewrite, replace or remove
 * the file at kSettingsPath through the device root. A failed write comes out of writeSettings as
 * std::runtime_error, which playAction lets propagate.
 */
#include "sim/scenario/play.h"

#include <stdexcept>
#include <string>

#include "host/plist.h"

namespace sim::scenario {

namespace {

// A false return from the root's write becomes an exception naming the path.
void writeSettings(Device& device, const std::string& bytes) {
  if (!device.world().root().writeAtomically(kSettingsPath, bytes))
    throw std::runtime_error(std::string("cannot write the settings file ") + kSettingsPath);
}

// Like an editor that knows the format: keep whatever dictionary is there (a missing or
// unreadable file counts as an empty one), change one key, replace the file.
void fileSet(Device& device, const Action& a) {
  host::PDict dict;
  if (auto bytes = device.world().root().read(kSettingsPath))
    if (auto value = host::parsePlist(*bytes))
      if (const host::PDict* d = value->dict()) dict = *d;
  // operator[] adds the key or overwrites its old value; every other key keeps its value.
  dict[a.name] = a.value;
  // The whole dictionary goes back as an XML plist, whatever form the old file had.
  writeSettings(device, host::toXmlPlist(host::PValue(std::move(dict))));
  // The settings-changed notification is posted only when the action's flag is set, and only after
  // the file is written.
  if (a.flag) device.postDarwin(kSettingsChanged);
}

}  // namespace

void playAction(Device& device, const Action& a) {
  switch (a.kind) {
    case ActionKind::FingerDown:
      return device.fingerDown();
    case ActionKind::FingerUp:
      return device.fingerUp();
    case ActionKind::FingerHeld:
      return device.fingerHeld();
    case ActionKind::Sensor:
      return device.sensorEvent(a.number);
    case ActionKind::HomeDown:
      return device.homeButton(true);
    case ActionKind::HomeUp:
      return device.homeButton(false);
    case ActionKind::HomePress:
      // The system handles the press before the release, as two lines at one time would.
      device.homeButton(true);
      // Runs the clock to the action's own time, so work the press scheduled for that instant
      // happens before the release.
      device.runUntil(a.t_ns);
      return device.homeButton(false);
    case ActionKind::LockDown:
      return device.lockButton(true);
    case ActionKind::LockUp:
      return device.lockButton(false);
    case ActionKind::LockPress:
      device.lockButton(true);
      // Same order as the home press.
      device.runUntil(a.t_ns);
      return device.lockButton(false);
    case ActionKind::ScreenOff:
      return device.screenOff();
    case ActionKind::ScreenOn:
      return device.screenOn();
    case ActionKind::Match:
      return device.fingerprintMatch();
    case ActionKind::Message:
      return device.incomingMessage(a.flag);
    case ActionKind::ControlCenter:
      return device.controlCenterSwipe();
    case ActionKind::AppState:
      return device.appState(a.name, uint32_t(a.number));
    case ActionKind::Launch:
      return device.launchApp(a.name);
    case ActionKind::Post:
      return device.postDarwin(a.name);
    case ActionKind::PaneSet:
      return device.paneSet(a.name, a.value, a.notification);
    case ActionKind::PaneTap:
      return device.tapPaneRow(a.name);
    case ActionKind::AlertDismiss:
      return device.dismissAlert(a.number);
    case ActionKind::SheetDismiss:
      return device.dismissSheet();
    case ActionKind::FileSet:
      return fileSet(device, a);
    case ActionKind::FileDelete:
      // The result of the removal is not checked, so deleting an absent file goes on without
      // error.
      device.world().root().remove(kSettingsPath);
      return;
    case ActionKind::FileBytes:
      return writeSettings(device, a.bytes);
    case ActionKind::ExpectState:
      return;
  }
}

}  // namespace sim::scenario
