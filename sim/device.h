// The simulated iPhone: a host World with SpringBoard, the Settings app and the media server,
// booted with whatever plug-in package is installed in its device root. The scenario runner and
// the tests drive it through the inputs below and read what happened from the trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/device_info.h"
#include "host/image.h"
#include "host/plist.h"
#include "host/trace.h"
#include "host/world.h"

namespace sim {

struct DeviceConfig {
  host::DeviceInfo info;        // OS version, model, screen, idiom, seed
  bool passcodeLocked = false;  // the user has set a passcode
  bool assistantSupported = true;
  bool assistantEnabled = true;
  // Whether SpringBoard creates and registers its own reachability trigger with the biometric
  // monitor at boot (it does on a phone that supports reachability).
  bool springBoardTrigger = true;
  // Device paths -> contents, written into the device root before boot (settings file, probe
  // libraries, plug-in images and filters).
  std::map<std::string, std::string> files;
  // The device root outlives the run (a folder the user named): the files above are then written
  // as durably as the device's own writes. A root made for one run and removed after it is filled
  // without flushing each file to disk.
  bool rootKept = false;
  // Functions the media server's system vibrator library leaves unexported (to test look-ups).
  std::vector<std::string> missingSymbols;
  // Classes that other software loaded into SpringBoard defines (another plug-in's views, say):
  // empty NSObject subclasses present before the plug-ins load.
  std::vector<std::string> extraClasses;
  // Link schemes that installed apps handle ("cydia", "tweetbot"), besides http and https, which
  // Safari handles on every phone.
  std::vector<std::string> urlSchemes;
  // Whether UIKit provides the AirDrop activity type (UIActivityTypeAirDrop).
  bool airDropActivity = true;
};

// What the device shows; SpringBoard's own state, as a user would see it.
struct DeviceState {
  bool screenOn = true;
  bool uiLocked = false;
  bool passcodeLocked = false;  // locked now and needing the passcode (deviceIsPasscodeLocked)
  std::string foregroundApp;    // bundle identifier; empty on the home screen
  bool appSwitcher = false;
  bool reachabilityActive = false;
  bool reachabilityEnabled = false;
  bool assistantVisible = false;
  bool controlCenter = false;
  int screenshots = 0;
  bool fingerDetection = false;
  bool matching = false;
  bool fingerOnSensor = false;
  int powerAssertions = 0;
};

// The state as JSON, keyed by the names of DeviceState's fields, in their order.
host::Json toJson(const DeviceState& s);

class Device {
 public:
  Device(DeviceConfig config, std::filesystem::path rootFolder);
  ~Device();

  host::World& world();
  const DeviceConfig& config() const;

  // Images the device can load (plug-ins named by image files in the device root).
  void registerImage(host::ImageDef def);
  // Writes the config's files, starts the media server, SpringBoard and the Settings app (each
  // loads its injected plug-ins before its own start-up), then runs what boot scheduled at t=0.
  void boot();

  // Runs every event due up to t_ns (virtual nanoseconds) and leaves the clock there.
  void runUntil(int64_t t_ns);
  int64_t now_ns() const;

  // Inputs, each at the current virtual time.
  void fingerDown();                        // sensor event 1, if the sensor is detecting
  void fingerUp();                          // sensor event 0
  void fingerHeld();                        // sensor event 2
  void sensorEvent(int64_t code);           // any raw code
  void homeButton(bool down);               // physical home button
  void lockButton(bool down);               // physical lock (sleep/wake) button
  void screenOff();                         // the display times out: screen off, UI locked
  void screenOn();                          // the display lights (e.g. raised), UI stays as it is
  void fingerprintMatch();                  // the sensor matched an enrolled finger
  void incomingMessage(bool lightsScreen);  // a remote-notification message arrives
  void controlCenterSwipe();                // the control-center swipe begins
  void appState(const std::string& bundleId, uint32_t state);  // SpringBoard changes an app's state
  void launchApp(const std::string& bundleId);  // the app comes to the foreground (8), the previous
                                                // one to the background (4)
  void postDarwin(const std::string& name);     // a Darwin notification posted by the system
  // The user changes a setting in the Settings app. With the plug-in's pane installed the value
  // goes through the pane (opened first if it is not open), whose row for `key` is made to post
  // `notification` (none when empty); without it the Settings app does what the pane would: read
  // the file, set one key, write it atomically, post `notification`. See SettingsApp::paneSet.
  void paneSet(const std::string& key, const host::PValue& value, const std::string& notification);
  // The user opens the plug-in's pane in the Settings app, afresh: records `paneShown` and
  // answers the rows shown (each {name, cell, key, value, title, footer, titles}, as far as the
  // row has them), or null when the pane is not installed. See SettingsApp::openPane.
  host::Json openPane();
  // The user taps a row of the open pane by its shown name, or by its label in the resource
  // (opening the pane first if it is not open); its action runs. Throws std::logic_error when
  // the pane is not installed or has no such row. See SettingsApp::tapRow.
  void tapPaneRow(const std::string& name);
  // The user taps button `index` of the alert showing in the Settings app (the cancel button is
  // 0). Throws std::logic_error when no alert shows or it has no such button.
  void dismissAlert(int64_t index);
  // The user closes the share sheet (whatever is presented over the pane). Throws
  // std::logic_error when nothing is.
  void dismissSheet();

  DeviceState state() const;
  host::Json stateJson() const;  // the same, as JSON with the names of DeviceState

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
