#include "sim/scenario/live_run.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "host/crash.h"
#include "sim/scenario/input_records.h"
#include "sim/scenario/play.h"
#include "sim/scenario/scenario_writer.h"

namespace sim::scenario {

// The device root: a folder of its own under the system's temporary folder, removed with
// everything in it when the run goes.
struct LiveRun::Root {
  std::filesystem::path path;
  Root() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tactora-live-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot create a temporary device root under " +
                               std::filesystem::temp_directory_path().string());
    path = pattern;
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

LiveRun::LiveRun(const Scenario& setup, const Package& package) : setup_(setup) {
  for (const Action& a : setup.timeline)
    if (a.kind != ActionKind::ExpectState) pending_.push_back(a);
  setup_.timeline.clear();
  setup_.expectations.clear();
  setup_.runUntil_ns.reset();
  setup_.runLine = 0;
  setup_.variant.clear();
  // The recording's text is its set-up, then one line per input, then `run`: the set-up's lines
  // come first, and an input's record names the line it will have in the file (the first
  // takes the place of `run` in the text of an empty session).
  const std::string head = writeScenario(setup_, kComment);
  firstLine_ = int(std::count(head.begin(), head.end(), '\n'));

  root_ = std::make_unique<Root>();
  DeviceConfig config = setup_.device;
  // As the runner sets the phone up: the scenario's own files win over the package's.
  if (setup_.installPackage)
    for (const auto& [path, contents] : package.files) config.files.emplace(path, contents);
  if (auto settings = setup_.settingsFile()) config.files[kSettingsPath] = *settings;
  device_ = std::make_unique<Device>(std::move(config), root_->path);
  device_->world().root().claim();  // a folder of the session's own
  for (const auto& image : package.images) device_->registerImage(image);
  device_->world().trace().keepAll();
  device_->world().timers().keep(true);
  try {
    device_->boot();
  } catch (const host::ProcessCrashed& crash) {
    crash_ = crash.what();
    throw;
  }
}

LiveRun::~LiveRun() = default;

int64_t LiveRun::now_ns() const { return device_->now_ns(); }

void LiveRun::advanceTo(int64_t t_ns) {
  if (!crash_.empty()) return;
  try {
    while (nextPending_ < pending_.size() && pending_[nextPending_].t_ns <= t_ns)
      playNow(pending_[nextPending_++]);
    if (t_ns > device_->now_ns()) device_->runUntil(t_ns);
  } catch (const host::ProcessCrashed& crash) {
    crash_ = crash.what();
    throw;
  }
}

void LiveRun::play(Action a) {
  if (!crash_.empty()) throw std::logic_error("the phone crashed: " + crash_);
  a.t_ns = std::max(a.t_ns, device_->now_ns());
  advanceTo(a.t_ns);
  try {
    playNow(std::move(a));
  } catch (const host::ProcessCrashed& crash) {
    crash_ = crash.what();
    throw;
  }
}

void LiveRun::playNow(Action a) {
  device_->runUntil(a.t_ns);
  a.line = firstLine_ + int(played_.size());
  played_.push_back(a);
  recordInput(device_->world().trace(), a);
  playAction(*device_, a);
}

Scenario LiveRun::recording() const {
  Scenario s = setup_;
  s.timeline = played_;
  s.runUntil_ns = device_->now_ns();
  return s;
}

std::string LiveRun::recordingText() const { return writeScenario(recording(), kComment); }

}  // namespace sim::scenario
