#include "soak/driver.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/foundation.h"
#include "host/process.h"
#include "host/values.h"
#include "package/package.h"
#include "sim/device.h"
#include "sim/scenario/play.h"
#include "soak/stream_root.h"

namespace soak {
namespace {

using sim::scenario::Action;

// Empties the stream's root of what the device wrote in it when the device is done with it, which
// costs no listing of its folders (thousands of streams each fill and empty a root).
struct Emptied {
  const host::DeviceRoot& root;
  ~Emptied() { root.removeWhatItMade(); }
};

constexpr int64_t kDrain_ns = 60'000'000'000;

// What the plug-ins may still hold at the end, whatever the stream did: per class a few objects
// (the quick unlock controller, the fallback trigger, the timers kept after they fired), and the
// kept settings copy with at most one object per key it holds. A per-touch leak in a
// stream of many touches goes past either.
constexpr size_t kKeptPerClass = 4;

std::optional<Violation> leakCheck(sim::Device& device) {
  std::map<std::string, size_t> byClass;
  size_t values = 0;
  size_t held = 0;  // the values the plug-ins' dictionaries hold
  for (const auto& p : device.world().processes())
    for (const host::Object* o : p->runtime().liveObjects()) {
      if (!o->madeBy() || o->immortal()) continue;
      if (dynamic_cast<const host::ValueObject*>(o) || dynamic_cast<const host::ArrayObject*>(o)) {
        ++values;
        continue;
      }
      if (auto* d = dynamic_cast<const host::DictionaryObject*>(o)) held += d->count();
      ++byClass[p->name() + " " + o->isa()->name() + " (" + o->madeBy()->name + ")"];
    }
  // The pane keeps the rows of its resource once it has loaded them.
  if (auto it = byClass.find("Preferences PSSpecifier (Tactora)"); it != byClass.end()) {
    const auto resource =
        host::dictionaryAtPath(device.world().root(), tactora::kPaneSpecifiersPath);
    const auto items = resource ? resource->find("items") : host::PDict::const_iterator{};
    if (resource && items != resource->end() && items->second.array() &&
        it->second <= items->second.array()->size())
      byClass.erase(it);
  }
  if (values > held + kKeptPerClass)
    return Violation{"no-leak", std::to_string(values) +
                                    " value objects made by plug-ins alive at the end; their "
                                    "dictionaries hold " +
                                    std::to_string(held)};
  for (const auto& [what, n] : byClass)
    if (n > kKeptPerClass)
      return Violation{"no-leak", std::to_string(n) + " " + what + " alive at the end"};
  return std::nullopt;
}

}  // namespace

StreamResult runStream(const sim::scenario::Scenario& stream, const sim::Package& package) {
  StreamResult result;
  const StreamRoot root(stream.installPackage ? &package.files : nullptr);
  sim::DeviceConfig config = stream.device;
  if (stream.installPackage && !root.holdsPackage())
    for (const auto& [path, contents] : package.files) config.files.emplace(path, contents);
  if (auto settings = stream.settingsFile()) config.files[sim::scenario::kSettingsPath] = *settings;

  sim::Device device(std::move(config), root.path());
  device.world().root().claim();  // a folder of the stream's own
  const Emptied emptied{device.world().root()};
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
      sim::scenario::playAction(device, a);
      ++result.eventsRun;
      if (auto v = checker.step(Kind::Input, &a)) return fail(*v);
    }
    device.runUntil(stream.end_ns());
    if (auto v = checker.step(Kind::Timers)) return fail(*v);
    // Once every timer has run out, the plug-ins hold only what they keep for good.
    device.runUntil(stream.end_ns() + kDrain_ns);
    if (auto v = checker.step(Kind::Timers)) return fail(*v);
    if (auto v = leakCheck(device)) return fail(*v);
  } catch (const std::exception& e) {
    return fail(Violation{"no-crash", std::string("the device threw: ") + e.what()});
  } catch (...) {
    return fail(Violation{"no-crash", "the device threw an unknown fault"});
  }
  return result;
}

}  // namespace soak
