/*
 * Drives one simulated phone. Device owns a world and builds its processes at boot. It turns each
 * user action into a call run inside SpringBoard, and then runs the world up to the current time
 * so that anything due at once has happened before the call returns. Pane actions go to the
 * Settings app instead but drain the world the same way. boot must run once before any of these,
 * and state() copies SpringBoard's fields into a plain snapshot.
 */
#include "sim/device.h"

#include <stdexcept>

#include "host/loader.h"
#include "host/notify.h"
#include "host/process.h"
#include "sim/media_server.h"
#include "sim/settings_app.h"
#include "sim/springboard/applications.h"
#include "sim/springboard/biometric_monitor.h"
#include "sim/springboard/control_center.h"
#include "sim/springboard/lock_screen.h"
#include "sim/springboard/notifications_server.h"
#include "sim/springboard/springboard.h"
#include "sim/springboard/springboard_app.h"

namespace sim {

// Member order matters here: config is initialised before world, and world is built from
// config.info.
struct Device::Impl {
  Impl(DeviceConfig c, std::filesystem::path root)
      : config(std::move(c)), world(config.info, std::move(root)) {}

  DeviceConfig config;
  host::World world;
  // Made last in boot, after SpringBoard has started.
  std::unique_ptr<SettingsApp> settings;
  // Made at boot. The world's queue may hold events that refer to it; they go unrun with the
  // world.
  std::unique_ptr<SpringBoard> sb;
  // The physical buttons: a button already down cannot go down again.
  bool homeDown = false;
  bool lockDown = false;

  // Every input and pane action passes through this check first, so a call made before boot fails
  // with logic_error.
  SpringBoard& springBoard() {
    if (!sb) throw std::logic_error("the device has not booted");
    return *sb;
  }

  // An input runs in SpringBoard, then whatever it made due at once (posts, zero delays) runs,
  // as the run loops would before the next input.
  template <class F>
  void input(F&& fn) {
    SpringBoard& s = springBoard();
    s.proc.run([&] { fn(s); });
    world.runUntil(world.now_ns());
  }
};

Device::Device(DeviceConfig config, std::filesystem::path rootFolder)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(rootFolder))) {}

Device::~Device() = default;

host::World& Device::world() { return impl_->world; }
const DeviceConfig& Device::config() const { return impl_->config; }

void Device::registerImage(host::ImageDef def) { impl_->world.registerImage(std::move(def)); }

// The order is: files, the media server, SpringBoard's process with its private libraries and
// classes, the injected images, SpringBoard's start, and finally the Settings app. So the images
// load after SpringBoard's classes exist and before it starts.
void Device::boot() {
  Impl& d = *impl_;
  if (d.sb) throw std::logic_error("the device has booted already");
  // With rootKept set, each file goes in by an atomic write; without it, by install. Either kind
  // of failure stops boot before any process exists.
  for (const auto& [path, contents] : d.config.files)
    if (!(d.config.rootKept ? d.world.root().writeAtomically(path, contents)
                            : d.world.root().install(path, contents)))
      throw std::runtime_error("cannot write " + path + " into the device root");

  startMediaServer(d.world, d.config.missingSymbols);

  host::Process& springBoard = d.world.addProcess("SpringBoard", "com.apple.springboard");
  addSpringBoardPrivateLibraries(springBoard, d.config.missingSymbols);
  d.sb = std::make_unique<SpringBoard>(springBoard, d.config);
  springBoard.run([&] {
    defineSpringBoardClasses(*d.sb);
    // Only names that SpringBoard still lacks after its own classes are defined become bare
    // NSObject subclasses; a name that already exists is left alone.
    for (const std::string& name : d.config.extraClasses)
      if (!springBoard.runtime().getClass(name))
        springBoard.runtime().defineClass(name, springBoard.runtime().getClass("NSObject"));
  });
  host::loadInjectedImages(springBoard);
  springBoard.run([&] { startSpringBoard(*d.sb); });

  d.settings = std::make_unique<SettingsApp>(d.world, d.config);
  // Drains whatever start-up made due at once, as each input does.
  d.world.runUntil(d.world.now_ns());
}

void Device::runUntil(int64_t t_ns) { impl_->world.runUntil(t_ns); }
int64_t Device::now_ns() const { return impl_->world.now_ns(); }

void Device::fingerDown() { sensorEvent(kFingerDown); }
void Device::fingerUp() { sensorEvent(kFingerUp); }
void Device::fingerHeld() { sensorEvent(kFingerHeld); }
void Device::sensorEvent(int64_t code) {
  impl_->input([code](SpringBoard& sb) { sim::sensorEvent(sb, code); });
}

// Boot is checked first. A repeat of the button's current state is dropped, so down, down, up
// sends one down and one up.
void Device::homeButton(bool down) {
  impl_->springBoard();
  if (impl_->homeDown == down) return;
  impl_->homeDown = down;
  impl_->input([down](SpringBoard& sb) { physicalHomeButton(sb, down); });
}

// Follows the same rule as the home button, tracked separately.
void Device::lockButton(bool down) {
  impl_->springBoard();
  if (impl_->lockDown == down) return;
  impl_->lockDown = down;
  impl_->input([down](SpringBoard& sb) { physicalLockButton(sb, down); });
}

void Device::screenOff() {
  impl_->input([](SpringBoard& sb) { darkenScreen(sb, "timeout"); });
}

// Raising the screen counts as user activity before the screen is lit; screenOff instead darkens
// with the reason "timeout".
void Device::screenOn() {
  impl_->input([](SpringBoard& sb) {
    noteUserActivity(sb);
    lightScreen(sb, "raised");
  });
}

void Device::fingerprintMatch() {
  impl_->input([](SpringBoard& sb) { sim::fingerprintMatch(sb); });
}

void Device::incomingMessage(bool lightsScreen) {
  impl_->input([lightsScreen](SpringBoard& sb) { sim::incomingMessage(sb, lightsScreen); });
}

void Device::controlCenterSwipe() {
  impl_->input([](SpringBoard& sb) { sim::controlCenterSwipe(sb); });
}

void Device::appState(const std::string& bundleId, uint32_t state) {
  impl_->input([&](SpringBoard& sb) { setApplicationState(sb, bundleId, state); });
}

void Device::launchApp(const std::string& bundleId) {
  impl_->input([&](SpringBoard& sb) { launchApplication(sb, bundleId); });
}

void Device::postDarwin(const std::string& name) {
  // The post is recorded and then sent through the world's Darwin center from inside SpringBoard,
  // so its observers run in the drain that follows.
  impl_->input([&](SpringBoard& sb) {
    sb.record("darwinPost", {{"name", name}});
    sb.world.darwin().post(name);
  });
}

// Pane calls do not run in SpringBoard but still require boot. They drain the world afterwards so
// that whatever the pane posted or scheduled at once has run.
void Device::paneSet(const std::string& key, const host::PValue& value,
                     const std::string& notification) {
  impl_->springBoard();
  impl_->settings->paneSet(key, value, notification);
  impl_->world.runUntil(impl_->world.now_ns());
}

host::Json Device::openPane() {
  impl_->springBoard();
  host::Json rows = impl_->settings->openPane();
  impl_->world.runUntil(impl_->world.now_ns());
  return rows;
}

void Device::tapPaneRow(const std::string& name) {
  impl_->springBoard();
  impl_->settings->tapRow(name);
  impl_->world.runUntil(impl_->world.now_ns());
}

void Device::dismissAlert(int64_t index) {
  impl_->springBoard();
  impl_->settings->dismissAlert(index);
  impl_->world.runUntil(impl_->world.now_ns());
}

void Device::dismissSheet() {
  impl_->springBoard();
  impl_->settings->dismissSheet();
  impl_->world.runUntil(impl_->world.now_ns());
}

// Before boot, only the power-assertion count is filled in and every other field keeps its
// default.
DeviceState Device::state() const {
  DeviceState s;
  s.powerAssertions = int(impl_->world.power().held().size());
  const SpringBoard* sb = impl_->sb.get();
  if (!sb) return s;
  s.screenOn = sb->screenOn;
  s.uiLocked = sb->uiLocked;
  // Reported only while the UI is locked, even when the configuration asks for a passcode.
  s.passcodeLocked = sb->config.passcodeLocked && sb->uiLocked;
  s.foregroundApp = sb->foregroundApp;
  s.appSwitcher = sb->appSwitcher;
  s.reachabilityActive = sb->reachabilityActive;
  s.reachabilityEnabled = sb->reachabilityEnabled;
  s.assistantVisible = sb->assistantVisible;
  s.controlCenter = sb->controlCenter;
  s.screenshots = sb->screenshots;
  s.fingerDetection = sb->fingerDetection;
  s.matching = sb->matching;
  s.fingerOnSensor = sb->fingerOnSensor;
  return s;
}

host::Json Device::stateJson() const { return toJson(state()); }

// The keys repeat DeviceState's field names.
host::Json toJson(const DeviceState& s) {
  return host::Json{{"screenOn", s.screenOn},
                    {"uiLocked", s.uiLocked},
                    {"passcodeLocked", s.passcodeLocked},
                    {"foregroundApp", s.foregroundApp},
                    {"appSwitcher", s.appSwitcher},
                    {"reachabilityActive", s.reachabilityActive},
                    {"reachabilityEnabled", s.reachabilityEnabled},
                    {"assistantVisible", s.assistantVisible},
                    {"controlCenter", s.controlCenter},
                    {"screenshots", s.screenshots},
                    {"fingerDetection", s.fingerDetection},
                    {"matching", s.matching},
                    {"fingerOnSensor", s.fingerOnSensor},
                    {"powerAssertions", s.powerAssertions}};
}

}  // namespace sim
