#include "soak/driver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "sim/device.h"

namespace soak {
namespace {

using sim::scenario::Action;
using sim::scenario::ActionKind;

// Where device roots go: memory when the system offers it, since every settings write syncs the
// file to storage and a soak run writes thousands; TACTORA_SOAK_TMP chooses another folder.
std::filesystem::path rootsFolder() {
  if (const char* chosen = std::getenv("TACTORA_SOAK_TMP")) return chosen;
  std::error_code ec;
  if (::access("/dev/shm", W_OK) == 0 && std::filesystem::is_directory("/dev/shm", ec))
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// A fresh device root for one stream, removed afterwards.
class Root {
 public:
  Root() {
    static std::atomic<int> counter{0};
    static const std::filesystem::path folder = rootsFolder();
    path_ =
        folder / ("tactora-soak-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void writeSettings(sim::Device& device, const std::string& bytes) {
  if (!device.world().root().writeAtomically(sim::scenario::kSettingsPath, bytes))
    throw std::runtime_error("cannot write the settings file");
}

// The same meaning as the scenario runner gives each timeline line.
void perform(sim::Device& device, const Action& a) {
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
      device.homeButton(true);
      device.runUntil(a.t_ns);
      return device.homeButton(false);
    case ActionKind::LockDown:
      return device.lockButton(true);
    case ActionKind::LockUp:
      return device.lockButton(false);
    case ActionKind::LockPress:
      device.lockButton(true);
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
    case ActionKind::FileSet: {
      host::PDict dict;
      if (auto bytes = device.world().root().read(sim::scenario::kSettingsPath))
        if (auto value = host::parsePlist(*bytes))
          if (const host::PDict* d = value->dict()) dict = *d;
      dict[a.name] = a.value;
      writeSettings(device, host::toXmlPlist(host::PValue(std::move(dict))));
      if (a.flag) device.postDarwin(sim::scenario::kSettingsChanged);
      return;
    }
    case ActionKind::FileDelete:
      device.world().root().remove(sim::scenario::kSettingsPath);
      return;
    case ActionKind::FileBytes:
      return writeSettings(device, a.bytes);
    case ActionKind::ExpectState:
      return;  // a soak stream checks invariants, not expectations
  }
}

}  // namespace

StreamResult runStream(const sim::scenario::Scenario& stream, const sim::Package& package) {
  StreamResult result;
  Root root;
  sim::DeviceConfig config = stream.device;
  if (stream.installPackage)
    for (const auto& [path, contents] : package.files) config.files.emplace(path, contents);
  if (auto settings = stream.settingsFile()) config.files[sim::scenario::kSettingsPath] = *settings;

  sim::Device device(std::move(config), root.path());
  for (const auto& image : package.images) device.registerImage(image);
  InvariantChecker checker(device);
  using Kind = InvariantChecker::StepKind;
  auto fail = [&](const Violation& v) {
    result.violation = v;
    // The run need go no further than the record that shows the failure.
    result.failedAt_ns = v.at_ns >= 0 ? v.at_ns : device.now_ns();
    if (result.eventsRun > 0)
      result.failedAt_ns =
          std::max(result.failedAt_ns, stream.timeline[size_t(result.eventsRun - 1)].t_ns);
    return result;
  };
  try {
    device.boot();
    if (auto v = checker.step(Kind::Boot)) return fail(*v);
    for (const Action& a : stream.timeline) {
      device.runUntil(a.t_ns);
      if (auto v = checker.step(Kind::Timers)) return fail(*v);
      perform(device, a);
      ++result.eventsRun;
      if (auto v = checker.step(Kind::Input, &a)) return fail(*v);
    }
    device.runUntil(stream.end_ns());
    if (auto v = checker.step(Kind::Timers)) return fail(*v);
  } catch (const std::exception& e) {
    return fail(Violation{"no-crash", std::string("the device threw: ") + e.what()});
  } catch (...) {
    return fail(Violation{"no-crash", "the device threw an unknown fault"});
  }
  return result;
}

}  // namespace soak
