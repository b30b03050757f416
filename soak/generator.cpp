/*
 * Builds one soak stream from a seed: generateStream draws the phone's kind and an optional
 * settings dictionary, then has a Builder alternate event() and gap() to fill the timeline. The
 * Builder owns the stream's virtual clock, which only moves forward through wait(), and it stamps
 * each action with that time and its position. valueFor and randomKey supply the keys and values
 * for settings changes, both in the settings file and in the timeline. Every choice goes through
 * the one Random in a fixed order of calls, so changing the order or the number of draws anywhere
 * changes every stream made after that point.
 */
#include "soak/generator.h"

#include <string>
#include <vector>

namespace soak {
namespace {

using sim::scenario::Action;
using sim::scenario::ActionKind;
using sim::scenario::Scenario;

// Nanoseconds per millisecond: wait() takes milliseconds and the clock counts nanoseconds.
constexpr int64_t kMs = 1'000'000;

const char* const kVersions[] = {"8.4", "9.3.5"};
const char* const kModels[] = {"iPhone6,1", "iPhone7,1", "iPhone7,2",
                               "iPhone8,1", "iPhone8,2", "iPad5,3"};
const std::pair<int, int> kScreens[] = {
    {320, 568}, {375, 667}, {414, 736}, {768, 1024}, {667, 375}};
const char* const kApps[] = {"com.apple.mobilesafari", "com.apple.MobileSMS", "com.example.game",
                             "com.apple.camera"};
// The disable and enable names appear twice, so pick() chooses each of them two times in five and
// the settings name one time in five.
const char* const kPosts[] = {"tactora.disable", "tactora.enable", "tc8_setting_updated",
                              "tactora.disable", "tactora.enable"};
const char* const kBoolKeys[] = {"tactora_enabled", "vibrate", "quickunlock", "quickwake",
                                 "passcode_unlock"};
const char* const kActionKeys[] = {"tactora.single", "tactora.double", "tactora.tapandhold",
                                   "tactora.onetaphold"};

// A value for a settings key, mostly of the kind the pane writes, sometimes another kind that a
// reader must still take (an integer for a boolean, a real for an action code).
host::PValue valueFor(Random& r, const std::string& key) {
  // Drawn first for every key, so one value in ten, of any key, takes the unusual kind.
  const bool odd = r.chance(10);
  // An odd value here is the integer 0, 1 or 2; otherwise it is a boolean that is true three times
  // in four.
  if (key == "tactora_enabled") return odd ? host::PValue(int64_t(r.range(0, 2))) : r.chance(75);
  // rfind with position 0 matches the prefix only at the start of the key, which covers every
  // per-app key.
  if (key.rfind("TC-", 0) == 0 || key == "vibrate" || key == "quickunlock" || key == "quickwake" ||
      key == "passcode_unlock")
    return odd ? host::PValue(int64_t(r.range(-1, 2))) : host::PValue(r.chance(50));
  if (key == "tactora.intensity") return double(r.range(0, 100));
  if (key == "override_vibrate") return int64_t(r.range(0, 2));
  // 1 to 400 over 20 gives 0.05 to 20.0 in steps of 0.05; the slider below gives 0.05 to 0.9 in
  // the same steps.
  if (key == "tactora.qu.time") return double(r.range(1, 400)) / 20.0;
  if (key == "doubletap.slider") return double(r.range(1, 18)) / 20.0;
  // The action codes, one past each table's end, and a negative one.
  if (odd) return double(r.range(-10, 80)) / 10.0;
  return int64_t(r.range(-1, 8));
}

std::string randomKey(Random& r) {
  // Six outcomes, two of them in default, so the default branch is taken one time in three and
  // half of those times gives tactora_enabled.
  switch (r.range(0, 5)) {
    case 0:
      return r.pick(kBoolKeys);
    case 1:
      return r.pick(kActionKeys);
    case 2:
      return std::string("TC-") + r.pick(kApps);
    case 3: {
      const char* const others[] = {"tactora.intensity", "override_vibrate", "tactora.qu.time",
                                    "doubletap.slider"};
      return r.pick(others);
    }
    default:
      return r.chance(50) ? "tactora_enabled" : r.pick(kBoolKeys);
  }
}

// Time and line stay unset here; Builder::add fills them in.
Action act(ActionKind kind, int64_t number = 0, bool flag = false, std::string name = {}) {
  Action a;
  a.kind = kind;
  a.number = number;
  a.flag = flag;
  a.name = std::move(name);
  return a;
}

// Appends actions to one scenario's timeline at a running virtual time; the scenario and the
// Random must outlive it.
class Builder {
 public:
  Builder(Random& r, Scenario& s) : r_(r), s_(s) {}

  void add(ActionKind kind) { add(act(kind)); }
  // Actions added with no wait between them share one instant (the screenshot chord downs both
  // buttons at once); line is the 1-based position, so the first action gets 1.
  void add(Action a) {
    a.t_ns = t_;
    a.line = int(s_.timeline.size()) + 1;
    s_.timeline.push_back(std::move(a));
  }
  // Both bounds are inclusive and in nanoseconds: wait(20, 300) moves the clock between 20,000,000
  // and 300,000,000 ns.
  void wait(int64_t lo_ms, int64_t hi_ms) { t_ += r_.range(lo_ms * kMs, hi_ms * kMs); }

  // A gap between two unrelated inputs: often none or short, sometimes long enough for every
  // timer to run out (tap window, hold, message timeout, quick-unlock window).
  void gap() {
    // Out of 100 rolls: 8 add no gap, 27 add 1–100 ms, 35 add 100–500 ms, 23 add 0.5–3 s and 7 add
    // 3–12 s.
    const int64_t roll = r_.range(0, 99);
    if (roll < 8) return;
    if (roll < 35) return wait(1, 100);
    if (roll < 70) return wait(100, 500);
    if (roll < 93) return wait(500, 3000);
    wait(3000, 12000);
  }

  void touch() {
    // Twelve outcomes: a plain tap takes two, and the default takes only the last one.
    switch (r_.range(0, 11)) {
      case 0:
      case 1:  // a tap
        add(ActionKind::FingerDown), wait(20, 300), add(ActionKind::FingerUp);
        return;
      case 2:  // a double tap, the second inside or just outside the window
        add(ActionKind::FingerDown), wait(20, 150), add(ActionKind::FingerUp);
        wait(30, 350), add(ActionKind::FingerDown), wait(20, 150), add(ActionKind::FingerUp);
        return;
      case 3:  // a hold, reported or not
        add(ActionKind::FingerDown), wait(100, 600);
        if (r_.chance(70)) add(ActionKind::FingerHeld), wait(10, 1500);
        add(ActionKind::FingerUp);
        return;
      case 4:  // a tap then a hold
        add(ActionKind::FingerDown), wait(20, 150), add(ActionKind::FingerUp), wait(30, 250);
        add(ActionKind::FingerDown), wait(200, 700), add(ActionKind::FingerHeld), wait(10, 900);
        add(ActionKind::FingerUp);
        return;
      case 5:  // a finger that never lifts (the stream may go on without it)
        add(ActionKind::FingerDown);
        return;
      case 6:  // a lift with no touch before it
        add(ActionKind::FingerUp);
        return;
      case 7:  // a held report on its own
        add(ActionKind::FingerHeld);
        return;
      case 8: {  // odd codes
        const int64_t codes[] = {3, 4, 7, -1, 255, 1LL << 40, -(1LL << 40)};
        add(act(ActionKind::Sensor, r_.pick(codes)));
        return;
      }
      case 9:  // overlapping: two downs, then two ups, at once or close together
        add(ActionKind::FingerDown), wait(0, 50), add(ActionKind::FingerDown), wait(0, 200);
        add(ActionKind::FingerUp), wait(0, 50), add(ActionKind::FingerUp);
        return;
      case 10:  // a very quick tap (down and up at one instant), or a quick run of taps
        // n is 1 or 3 to 5; the pause comes only between taps, so the clock stops at the last
        // lift.
        for (int n = r_.chance(50) ? 1 : int(r_.range(3, 5)); n > 0; --n) {
          add(ActionKind::FingerDown), wait(0, 60), add(ActionKind::FingerUp);
          if (n > 1) wait(10, 120);
        }
        return;
      default:  // raw codes 0, 1, 2 in any order
        for (int n = int(r_.range(1, 4)); n > 0; --n)
          add(act(ActionKind::Sensor, r_.range(0, 2))), wait(0, 400);
        return;
    }
  }

  void event() {
    // Touch gestures take 34 of 100 rolls; settings written through the pane take 10, direct file
    // writes 8, and garbage bytes only the last 2.
    const int64_t roll = r_.range(0, 99);
    if (roll < 34) return touch();
    if (roll < 37) return add(ActionKind::HomePress);
    if (roll < 39) return add(ActionKind::HomeDown), wait(0, 1500), add(ActionKind::HomeUp);
    if (roll < 42) return add(ActionKind::LockPress);
    if (roll < 43) return add(ActionKind::LockDown), wait(0, 500), add(ActionKind::LockUp);
    if (roll < 44) {  // the screenshot chord
      add(ActionKind::HomeDown), add(ActionKind::LockDown), wait(0, 100);
      add(ActionKind::LockUp), add(ActionKind::HomeUp);
      return;
    }
    if (roll < 50) return add(ActionKind::ScreenOff);
    if (roll < 54) return add(ActionKind::ScreenOn);
    if (roll < 59) return add(act(ActionKind::Message, 0, r_.chance(60)));
    if (roll < 62) return add(ActionKind::Match);
    if (roll < 65) return add(ActionKind::ControlCenter);
    if (roll < 70) return add(act(ActionKind::Launch, 0, false, r_.pick(kApps)));
    if (roll < 73) {
      const int64_t states[] = {8, 4, 8, 4, 1, 2, 0};
      return add(act(ActionKind::AppState, r_.pick(states), false, r_.pick(kApps)));
    }
    if (roll < 79) return add(act(ActionKind::Post, 0, false, r_.pick(kPosts)));
    if (roll < 89) {
      Action a = act(ActionKind::PaneSet, 0, false, randomKey(r_));
      a.value = valueFor(r_, a.name);
      // Out of 200: 170 carry the settings name, 15 an empty name and 15 another name.
      a.notification = r_.chance(85) ? "tc8_setting_updated" : r_.chance(50) ? "" : "tactora.other";
      return add(std::move(a));
    }
    if (roll < 97) {
      Action a = act(ActionKind::FileSet, 0, r_.chance(60), randomKey(r_));
      a.value = valueFor(r_, a.name);
      return add(std::move(a));
    }
    if (roll < 98) return add(ActionKind::FileDelete);
    const char* const garbage[] = {"", "bplist00", "<plist><array/></plist>", "not a plist"};
    Action a = act(ActionKind::FileBytes);
    a.bytes = r_.pick(garbage);
    add(std::move(a));
  }

  int64_t now() const { return t_; }

 private:
  Random& r_;
  Scenario& s_;
  // The first action lands 500 ms into the stream's virtual time, never at zero.
  int64_t t_ = 500 * kMs;
};

}  // namespace

uint64_t Random::next() {
  // The state moves on by one fixed step per call, so the output depends only on the seed and how
  // many numbers were drawn before.
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int64_t Random::range(int64_t lo, int64_t hi) {
  const uint64_t span = uint64_t(hi - lo) + 1;
  // For range(0, 99) the span is 100 and the result is lo plus next() mod 100; if the span wraps
  // to 0 (the full 64-bit range), the raw draw is used.
  return lo + int64_t(span == 0 ? next() : next() % span);
}

// range(0, 99) has 100 equally weighted values, so chance(75) is true for 75 of them.
bool Random::chance(int percent) { return range(0, 99) < percent; }

Scenario generateStream(uint64_t seed, const GeneratorOptions& options) {
  Random r(seed);
  Scenario s;
  s.fileName = "soak-" + std::to_string(seed) + ".scn";

  sim::DeviceConfig& d = s.device;
  d.info.systemVersion = r.pick(kVersions);
  d.info.model = r.pick(kModels);
  const auto [w, h] = r.pick(kScreens);
  d.info.screenWidth = w;
  d.info.screenHeight = h;
  // Results 0–3 give idiom 0, 4 gives 1, and 5 leaves the idiom unset.
  const int64_t idiom = r.range(0, 5);
  d.info.idiom = idiom < 4    ? std::optional<long>(0)
                 : idiom == 4 ? std::optional<long>(1)
                              : std::nullopt;
  // Shifting right by one clears the top bit, so the seed stays below 2^63.
  d.info.seed = r.next() >> 1;
  d.passcodeLocked = r.chance(40);
  d.springBoardTrigger = r.chance(80);
  // 0 means neither supported nor enabled, 1 means supported but off, and 2–5 mean supported and
  // enabled.
  const int64_t assistant = r.range(0, 5);
  d.assistantSupported = assistant != 0;
  d.assistantEnabled = assistant > 1;  // as `assistant unsupported` reads: neither

  // The settings file: none, or a random dictionary in XML or binary form.
  if (r.chance(80)) {
    const char* const keys[] = {"tactora_enabled",   "vibrate",         "tactora.intensity",
                                "override_vibrate",  "quickunlock",     "quickwake",
                                "tactora.qu.time",   "passcode_unlock", "doubletap.slider",
                                "tactora.single",    "tactora.double",  "tactora.tapandhold",
                                "tactora.onetaphold"};
    // Each key is included on its own chance of 45 in 100, so the dictionary may end up empty.
    for (const char* key : keys)
      if (r.chance(45)) s.settings[key] = valueFor(r, key);
    for (const char* app : kApps)
      if (r.chance(25))
        s.settings[std::string("TC-") + app] = valueFor(r, std::string("TC-") + app);
    // Drawn only when a settings dictionary was drawn, so streams without one consume one draw
    // fewer.
    s.settingsBinary = r.chance(35);
  }

  Builder b(r, s);
  // Inclusive of both bounds; with the defaults, 20 to 60 events. Each is followed by a gap, and
  // the final gap only moves the clock.
  const int64_t events = r.range(options.minEvents, options.maxEvents);
  for (int64_t i = 0; i < events; ++i) {
    b.event();
    b.gap();
  }
  return s;
}

}  // namespace soak
