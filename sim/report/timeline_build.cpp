/*
 * Lays out a run's trace, timer log and scenario inputs as lanes of items. Builder walks the
 * inputs, then the timers, then the trace in order, and routes each record by its op into a lane,
 * opening and closing bands as state records arrive. finish closes what is still open at the run's
 * end. gestures then infers gesture marks from the plug-in's timers and from the touches and
 * actions collected during the walk. buildTimeline fixes the run's end, then drops items outside
 * the window and lanes left empty.
 */
#include <algorithm>
#include <map>
#include <set>

#include "sim/report/timeline.h"

namespace sim::report {

namespace {

using host::TimerEnd;
using host::TimerRecord;
using host::TraceRecord;

// An absent key gives an empty string, so tests against "true" or "8" fail and labels get an empty
// part.
std::string argText(const TraceRecord& r, const char* key) {
  auto it = r.args.find(key);
  return it == r.args.end() ? std::string() : host::compactText(*it);
}

// Records written by "device" are the simulator's own; any other author counts as a plug-in.
bool isPlugin(const TraceRecord& r) { return r.by != "device"; }

// The first line describes the scheduling, with target and site only when known. A second line
// follows only once the timer has fired, been cancelled or been left pending.
std::string timerText(const TimerRecord& t) {
  std::string s = host::formatSeconds(t.scheduled_ns) + " " + t.proc + " " + t.by + " " +
                  host::kindName(t.kind) + " " + t.selector;
  if (!t.target.empty()) s += " target=" + t.target;
  s += " delay=" + host::formatSeconds(t.delay_ns);
  if (!t.site.empty()) s += " site=" + t.site;
  if (t.end == TimerEnd::Fired) s += "\n" + host::formatSeconds(t.end_ns) + " fired";
  if (t.end == TimerEnd::Cancelled)
    s += "\n" + host::formatSeconds(t.end_ns) + " cancelled by " + t.cancelledBy;
  if (t.end == TimerEnd::Pending) s += "\nstill pending when the run ended";
  return s;
}

// What a plug-in's call of a SpringBoard method does, as a gesture's action reads.
const std::map<std::string, std::string>& actionNames() {
  // Built once. Keys are selectors as they appear in a record's op. gesture() calls at() only on
  // records that passed record()'s count check.
  static const std::map<std::string, std::string> names = {
      {"_menuButtonDown:", "home"},
      {"_menuButtonUp:", "home"},
      {"handleMenuDoubleTap", "app switcher"},
      {"lockButtonDown:", "lock"},
      {"_lockButtonDown:fromSource:", "lock"},
      {"lockButtonUp:", "lock"},
      {"_lockButtonUp:fromSource:", "lock"},
      {"_handleReachabilityActivated", "reachability"},
      {"activatePluginForEvent:eventSource:context:", "assistant"},
      {"dismissAssistantViewIfNecessary:", "dismiss assistant"},
      {"saveScreenshot:", "screenshot"},
  };
  return names;
}

// Lanes in the order they show; a lane gets its place when first asked for.
class Lanes {
 public:
  // Title and group take effect only on the first request for an id; later calls return the lane
  // unchanged, so callers may pass empty ones. The returned reference holds only until another new
  // lane is added, since push_back can reallocate.
  Lane& get(const std::string& id, const std::string& title, const std::string& group) {
    auto it = index_.find(id);
    if (it != index_.end()) return lanes_[it->second];
    index_[id] = lanes_.size();
    lanes_.push_back(Lane{id, title, group, {}});
    return lanes_.back();
  }
  // The lanes are moved out, and the builder calls this once at the end of build.
  std::vector<Lane> take() { return std::move(lanes_); }

 private:
  std::map<std::string, size_t> index_;
  std::vector<Lane> lanes_;
};

// A state that holds from one record to another: the screen on, an app in front.
struct OpenBand {
  bool open = false;
  int64_t start_ns = 0;
  std::string label;
  std::string detail;
};

// Does nothing for a band that is not open. Otherwise it emits a Band item, appends the end detail
// on a new line when there is one, and resets the band so the next openBand starts fresh.
// stillOpen marks bands cut off by the run's end.
void closeBand(Lane& lane, OpenBand& b, int64_t end_ns, const std::string& kind,
               const std::string& endDetail, bool stillOpen = false) {
  if (!b.open) return;
  Item it;
  it.shape = Shape::Band;
  it.start_ns = b.start_ns;
  it.end_ns = end_ns;
  it.open = stillOpen;
  it.kind = kind;
  it.label = b.label;
  it.detail = b.detail + (endDetail.empty() ? "" : "\n" + endDetail);
  lane.items.push_back(std::move(it));
  b = OpenBand{};
}

// Overwrites whatever band was open without emitting it, so callers close the band first wherever
// one may be open.
void openBand(OpenBand& b, int64_t t_ns, std::string label, std::string detail) {
  b.open = true;
  b.start_ns = t_ns;
  b.label = std::move(label);
  b.detail = std::move(detail);
}

Item mark(const TraceRecord& r, std::string kind, std::string label) {
  Item it;
  it.shape = Shape::Mark;
  it.start_ns = it.end_ns = r.t_ns;
  it.kind = std::move(kind);
  it.label = std::move(label);
  it.detail = host::toText(r);
  return it;
}

// The lane groups, top to bottom.
constexpr const char* kInputs = "Scenario";
constexpr const char* kSensor = "Sensor";
constexpr const char* kTactora = "Tactora";
constexpr const char* kSpringBoard = "SpringBoard";
constexpr const char* kSettings = "Settings";
constexpr const char* kVibration = "Vibration";
constexpr const char* kSettingsApp = "Settings app";

class Builder {
 public:
  // end_ns is the run's end. Open bars and bands and pending timers are drawn to it.
  Builder(const ReportInput& in, int64_t end_ns) : in_(in), end_ns_(end_ns) {}

  std::vector<Lane> build() {
    // The lanes that exist whatever happens, so that their order never changes.
    lanes_.get("inputs", "scenario lines", kInputs);
    // These five lanes are requested before anything else, so they always come first. Any that
    // stay empty are dropped later by buildTimeline.
    lanes_.get("sensor", "touches", kSensor);
    lanes_.get("detection", "detection / matching", kSensor);
    lanes_.get("gestures", "gestures → action", kTactora);
    lanes_.get("actions", "calls into SpringBoard", kTactora);
    for (const InputMark& m : in_.inputs) inputMark(m);
    // Timers come before the trace, so timer lanes precede SpringBoard's state lanes. gestures
    // must run after finish: it needs the touches and actions collected during the walk, including
    // a touch closed as open at the end, which it then skips.
    timers();
    for (const TraceRecord& r : in_.trace) record(r);
    finish();
    gestures();
    return lanes_.take();
  }

 private:
  void inputMark(const InputMark& m) {
    Item it;
    it.start_ns = it.end_ns = m.t_ns;
    it.kind = "input";
    it.label = m.what;
    it.detail = host::formatSeconds(m.t_ns) + " line " + std::to_string(m.line) + ": " + m.what;
    lanes_.get("inputs", "", kInputs).items.push_back(std::move(it));
  }

  void timers() {
    for (const TimerRecord& t : in_.timers) {
      // SpringBoard's own timers go under SpringBoard with a "timer " prefix, and plug-in timers
      // go under Tactora. There is one lane per author and selector.
      const bool own = t.by == "device";
      const std::string id = "timer:" + t.by + ":" + t.selector;
      Lane& lane = lanes_.get(id, (own ? "timer " : "") + t.selector,
                              own ? std::string(kSpringBoard) : std::string(kTactora));
      Item it;
      it.shape = Shape::Bar;
      it.start_ns = t.scheduled_ns;
      // A pending timer is drawn to the run's end, but never before it was scheduled. For example,
      // scheduled at 5 s with the end at 4 s gives a zero-length bar at 5 s.
      it.end_ns = t.end == TimerEnd::Pending ? std::max(end_ns_, t.scheduled_ns) : t.end_ns;
      it.open = t.end == TimerEnd::Pending;
      it.kind = "timer";
      it.state = host::endName(t.end);
      it.label = t.selector + " " + host::formatSeconds(t.delay_ns) + " s";
      it.detail = timerText(t);
      lane.items.push_back(std::move(it));
    }
  }

  void record(const TraceRecord& r) {
    const std::string& op = r.op;
    // The first matching test wins, so the order of tests decides each record's lane.
    if (op == "device.sensorEvent" || op == "device.sensorIgnored") return sensor(r);
    if (op == "device.fingerDetection" || op == "device.matching") return detection(r);
    // substr(7) strips "device.", leaving "fingerprintMatched" or "matchIgnored".
    if (op == "device.fingerprintMatched" || op == "device.matchIgnored")
      return push("detection", mark(r, "match", op.substr(7)));
    // Only plug-in calls inside SpringBoard whose op is a known selector count as actions. They
    // are kept by pointer into the input's trace for gesture(), so that trace must outlive the
    // build.
    if (r.proc == "SpringBoard" && isPlugin(r) && actionNames().count(op)) {
      actions_.push_back(&r);
      return push("actions", mark(r, "action", actionNames().at(op)));
    }
    if (op == "device.screenOn" || op == "device.screenOff") return screen(r);
    if (op == "device.locked" || op == "device.unlocked") return lock(r);
    if (op == "device.appSwitcher") return flag(r, "appSwitcher", "app switcher", "shown");
    if (op == "device.reachability") return flag(r, "reachability", "reachability", "active");
    if (op == "device.assistant") return flag(r, "assistant", "assistant", "shown");
    if (op == "device.controlCenter") return flag(r, "controlCenter", "control center", "shown");
    if (op == "device.reachabilityIgnored" || op == "device.reachabilityTrigger" ||
        op == "device.reachabilityEnabled")
      return sbMark("reachability", "reachability", r, "reaction", shortOp(r));
    if (op == "device.controlCenterIgnored")
      return sbMark("controlCenter", "control center", r, "reaction", "ignored");
    if (op == "device.appState") return appState(r);
    if (op == "device.homeScreen")
      return sbMark("foreground", "foreground app", r, "reaction", "home screen");
    if (op == "device.homePress")
      return sbMark("buttons", "home & lock", r, "reaction", "home: " + argText(r, "action"));
    if (op == "device.lockPress")
      return sbMark("buttons", "home & lock", r, "reaction", "lock: " + argText(r, "action"));
    if (op == "device.homeDoubleTap")
      return sbMark("buttons", "home & lock", r, "reaction",
                    "home double: " + argText(r, "action"));
    if (op == "device.homeHeld" || op == "device.screenshotChord" || op == "device.screenshot" ||
        op == "device.passcodePrompt" || op == "device.unlockRefused")
      return sbMark("buttons", "home & lock", r, "reaction", shortOp(r));
    if (op == "writeToFile:atomically:" || op == "device.settingChanged")
      return push("settings", "writes, reloads, pause", kSettings,
                  mark(r, "setting", settingLabel(r)));
    // A notify_post whose name contains "vibrate" skips this branch and reaches the vibration test
    // below, which files it per process.
    if (op == "device.darwinPost" || op == "CFNotificationCenterPostNotification" ||
        (op == "notify_post" && argText(r, "name").find("vibrate") == std::string::npos))
      return notification(r);
    if (op == "notify_post" || op.rfind("FigVibrator", 0) == 0 || op.rfind("AudioServices", 0) == 0)
      return push("vibration:" + r.proc, "vibration " + r.proc, kVibration,
                  mark(r, "vibration", vibrationLabel(r)));
    // Placed after the notification and vibration tests, so Settings-app records of those kinds
    // keep their own lanes.
    if (r.proc == "Preferences" && op != "device.started" && op != "device.imageLoaded")
      return settingsApp(r);
    if (op == "device.message")
      return sbMark("events", "messages", r, "reaction",
                    argText(r, "lightsScreen") == "true" ? "message" : "message (dark)");
    if (op == "device.started" || op == "device.imageLoaded") return;
    // The scenario's own lines have their lane, made from the scenario itself.
    if (op.rfind("input.", 0) == 0) return;
    // Whatever has no lane of its own still shows, under its process.
    const char* group = r.proc == "SpringBoard"    ? kSpringBoard
                        : r.proc == "mediaserverd" ? kVibration
                                                   : kSettingsApp;
    // Any remaining record goes to an "other" lane per process. A process other than SpringBoard
    // or mediaserverd lands under the Settings app group.
    push("other:" + r.proc, "other calls & records", group,
         mark(r, isPlugin(r) ? "call" : "record", shortOp(r)));
  }

  // The plug-in's own notifications say what it does: a settings change makes it reload, and
  // the per-app suspension pauses and resumes it.
  void notification(const TraceRecord& r) {
    const std::string name = argText(r, "name");
    std::string label;
    // Only these three names become settings marks; any other name goes to the notifications lane,
    // labelled with the name itself.
    if (name == "tc8_setting_updated") label = "reload (" + name + ")";
    if (name == "tactora.disable") label = "pause (" + name + ")";
    if (name == "tactora.enable") label = "resume (" + name + ")";
    if (!label.empty())
      return push("settings", "writes, reloads, pause", kSettings, mark(r, "setting", label));
    push("notifications", "notifications", kSettings, mark(r, "notification", name));
  }

  static std::string shortOp(const TraceRecord& r) {
    return r.op.rfind("device.", 0) == 0 ? r.op.substr(7) : r.op;
  }

  static std::string settingLabel(const TraceRecord& r) {
    if (r.op == "device.settingChanged") return argText(r, "key") + "=" + argText(r, "value");
    // The part after the last slash is used; a path with no slash is kept whole, since npos plus
    // one is 0. For example, "a/b.plist" gives "write b.plist".
    return "write " + argText(r, "path").substr(argText(r, "path").find_last_of('/') + 1);
  }

  static std::string vibrationLabel(const TraceRecord& r) {
    if (r.op == "notify_post") {
      // The label uses the part after the last dot: "x.y.vibrate" gives "ask (vibrate)".
      const std::string name = argText(r, "name");
      return "ask (" + name.substr(name.find_last_of('.') + 1) + ")";
    }
    if (r.op == "FigVibratorPlayVibrationWithDictionary") return "play";
    if (r.op == "FigVibratorInitialize") return "init";
    return r.op;
  }

  // Without a title or group, this relies on the lane already existing, as the detection lane does
  // from build().
  void push(const std::string& lane, Item it) { lanes_.get(lane, "", "").items.push_back(it); }
  void push(const std::string& lane, const std::string& title, const std::string& group, Item it) {
    lanes_.get(lane, title, group).items.push_back(std::move(it));
  }
  void sbMark(const std::string& lane, const std::string& title, const TraceRecord& r,
              const std::string& kind, const std::string& label) {
    push("sb:" + lane, title, kSpringBoard, mark(r, kind, label));
  }

  void sensor(const TraceRecord& r) {
    const std::string code = argText(r, "code");
    const bool delivered = r.op == "device.sensorEvent";
    Lane& lane = lanes_.get("sensor", "", kSensor);
    // Code 1 opens a touch. touchDownIndex_ records where its bar belongs, because held marks
    // pushed later sit after that index.
    if (code == "1") {
      // A second down without a lift between them ends the first touch there.
      if (touch_.open) closeTouch(lane, r.t_ns, "");
      openBand(touch_, r.t_ns, "touch", host::toText(r));
      touchDelivered_ = delivered;
      touchDownIndex_ = lane.items.size();
      return;
    }
    // A lift with no open touch falls through and becomes a "code 0" mark.
    if (code == "0" && touch_.open) return closeTouch(lane, r.t_ns, host::toText(r));
    lane.items.push_back(
        mark(r, delivered ? "sensorCode" : "sensorIgnored", code == "2" ? "held" : "code " + code));
  }

  // For example, a down with lane size 3 followed by two held marks at indices 3 and 4 gives, on
  // the lift, a bar inserted at 3, and the marks move to 4 and 5. touches_ keeps a copy for
  // gestures().
  void closeTouch(Lane& lane, int64_t t_ns, const std::string& endDetail, bool open = false) {
    Item it;
    it.shape = Shape::Bar;
    it.start_ns = touch_.start_ns;
    it.end_ns = t_ns;
    it.open = open;
    it.kind = "touch";
    it.state = touchDelivered_ ? "delivered" : "ignored";
    it.label = touchDelivered_ ? "touch" : "touch (ignored)";
    it.detail = touch_.detail + (endDetail.empty() ? "" : "\n" + endDetail);
    // Held marks within the touch were pushed after its down; the bar goes before them.
    lane.items.insert(lane.items.begin() + std::ptrdiff_t(touchDownIndex_), std::move(it));
    touches_.push_back(lane.items[touchDownIndex_]);
    touch_ = OpenBand{};
  }

  void detection(const TraceRecord& r) {
    const bool matching = r.op == "device.matching";
    // Detection and matching keep separate bands in one lane. A repeated "on" while a band is open
    // is ignored, so the band starts at the first one.
    OpenBand& b = matching ? matching_ : detecting_;
    Lane& lane = lanes_.get("detection", "", kSensor);
    const std::string kind = matching ? "matching" : "detection";
    if (argText(r, "on") == "true") {
      if (!b.open) openBand(b, r.t_ns, kind, host::toText(r));
    } else {
      closeBand(lane, b, r.t_ns, kind, host::toText(r));
    }
  }

  void screen(const TraceRecord& r) {
    Lane& lane = lanes_.get("sb:screen", "screen", kSpringBoard);
    const bool on = r.op == "device.screenOn";
    // The closing kind comes from the previous screen state. The first screen record finds nothing
    // open, so nothing is emitted.
    closeBand(lane, screen_, r.t_ns, screenOn_ ? "screenOn" : "screenOff", host::toText(r));
    screenOn_ = on;
    openBand(screen_, r.t_ns, (on ? "on (" : "off (") + argText(r, "reason") + ")",
             host::toText(r));
    // A screen-on record's locked argument only seeds the lock lane when no lock band exists yet;
    // later explicit lock records take over.
    if (on && argText(r, "locked") == "true" && !locked_.open) lockChange(r, true);
    if (on && argText(r, "locked") == "false" && !lockKnown_) lockChange(r, false);
  }

  void lock(const TraceRecord& r) { lockChange(r, r.op == "device.locked"); }

  // lockKnown_ turns true on the first lock change. The band that closes is labelled by the
  // previous state.
  void lockChange(const TraceRecord& r, bool locked) {
    Lane& lane = lanes_.get("sb:lock", "lock", kSpringBoard);
    lockKnown_ = true;
    closeBand(lane, locked_, r.t_ns, lockedNow_ ? "locked" : "unlocked", host::toText(r));
    lockedNow_ = locked;
    // An unlocked band from an unlocked record shows its "by" argument in brackets; one seeded
    // from a screen record does not.
    openBand(locked_, r.t_ns,
             locked ? "locked"
                    : "unlocked" + (r.op == "device.unlocked" ? " (" + argText(r, "by") + ")"
                                                              : std::string()),
             host::toText(r));
  }

  void flag(const TraceRecord& r, const std::string& id, const std::string& title,
            const char* key) {
    Lane& lane = lanes_.get("sb:" + id, title, kSpringBoard);
    // operator[] creates a closed band on the first use of an id, and the item kind is the id.
    OpenBand& b = flags_[id];
    if (argText(r, key) == "true") {
      if (!b.open) openBand(b, r.t_ns, title, host::toText(r));
    } else {
      closeBand(lane, b, r.t_ns, id, host::toText(r));
    }
  }

  void appState(const TraceRecord& r) {
    Lane& lane = lanes_.get("sb:foreground", "foreground app", kSpringBoard);
    const std::string app = argText(r, "app");
    // State 8 is foreground. A new foreground app closes the previous app's band. For example,
    // "com.apple.mobilesafari" shows as "mobilesafari".
    if (argText(r, "state") == "8") {
      closeBand(lane, foreground_, r.t_ns, "foreground", host::toText(r));
      std::string shortName = app.substr(app.find_last_of('.') + 1);
      openBand(foreground_, r.t_ns, shortName, host::toText(r));
      foregroundApp_ = app;
    } else if (app == foregroundApp_) {
      // Other states close the band only for the current foreground app. So the old app moving to
      // 4 after the new app's 8 leaves the new band open.
      closeBand(lane, foreground_, r.t_ns, "foreground", host::toText(r));
      foregroundApp_.clear();
    }
  }

  void settingsApp(const TraceRecord& r) {
    const std::string& op = r.op;
    Lane& lane = lanes_.get("app:pane", "pane, alerts, links", kSettingsApp);
    if (op == "device.alertShown") {
      // A new alert closes any previous one with no end detail.
      closeBand(lane, alert_, r.t_ns, "alert", "");
      return openBand(alert_, r.t_ns, "alert " + argText(r, "title"), host::toText(r));
    }
    if (op == "device.alertDismissed") {
      const std::string button = argText(r, "button");
      // With no alert open, closeBand emits nothing and the next openBand overwrites the label.
      alert_.label += " → " + button;
      return closeBand(lane, alert_, r.t_ns, "alert", host::toText(r));
    }
    // A second sheet shown before a dismiss replaces the first band without emitting it.
    if (op == "device.shareSheetShown" || op == "device.viewControllerShown")
      return openBand(sheet_, r.t_ns, op == "device.shareSheetShown" ? "share sheet" : "sheet",
                      host::toText(r));
    if (op == "device.sheetDismissed")
      return closeBand(lane, sheet_, r.t_ns, "sheet", host::toText(r));
    // Any other Settings-app record becomes a mark, and these four ops get readable labels.
    std::string label = shortOp(r);
    if (op == "device.paneRowTapped") label = "tap " + argText(r, "row");
    if (op == "device.linkOpened") label = "open " + argText(r, "app");
    if (op == "device.linkUnhandled") label = "no app for " + argText(r, "url");
    if (op == "device.paneShown") label = "pane shown";
    lane.items.push_back(mark(r, isPlugin(r) ? "call" : "paneEvent", label));
  }

  void finish() {
    // What is still going when the run ends is drawn to the end, marked open.
    if (touch_.open) closeTouch(lanes_.get("sensor", "", kSensor), end_ns_, "", true);
    // Each still-open band is closed at end_ns_ with open set; closed bands are left alone by
    // closeBand.
    Lane& det = lanes_.get("detection", "", kSensor);
    closeBand(det, detecting_, end_ns_, "detection", "", true);
    closeBand(det, matching_, end_ns_, "matching", "", true);
    if (screen_.open)
      closeBand(lanes_.get("sb:screen", "screen", kSpringBoard), screen_, end_ns_,
                screenOn_ ? "screenOn" : "screenOff", "", true);
    if (locked_.open)
      closeBand(lanes_.get("sb:lock", "lock", kSpringBoard), locked_, end_ns_,
                lockedNow_ ? "locked" : "unlocked", "", true);
    // Flags close in map key order, not in the order they opened.
    for (auto& [id, b] : flags_)
      if (b.open) closeBand(lanes_.get("sb:" + id, "", kSpringBoard), b, end_ns_, id, "", true);
    if (foreground_.open)
      closeBand(lanes_.get("sb:foreground", "", kSpringBoard), foreground_, end_ns_, "foreground",
                "", true);
    Lane& app = lanes_.get("app:pane", "pane, alerts, links", kSettingsApp);
    closeBand(app, alert_, end_ns_, "alert", "", true);
    closeBand(app, sheet_, end_ns_, "sheet", "", true);
  }

  // Gestures, read from the recogniser's timers: the tap window's timer firing is a single tap,
  // the hold timer firing a hold (a tap then a hold when that touch cut a tap window short), and
  // a lift that cut a window short at its own touch, with no hold and no new window, is a
  // double tap dispatched at once.
  void gestures() {
    std::vector<const TimerRecord*> taps, holds, vetoes;
    for (const TimerRecord& t : in_.timers) {
      if (t.by == "device") continue;
      // Only the plug-in's timers are read; SpringBoard's own were skipped above.
      if (t.selector == "tapTimerFired:") taps.push_back(&t);
      if (t.selector == "holdTimerFired:") holds.push_back(&t);
      // A physical home press sends this a little later; the touch it interrupted counts no tap.
      if (t.selector == "clearBoolean" && t.target.find("SpringBoard") != std::string::npos)
        vetoes.push_back(&t);
    }
    // A tap window cancelled exactly at a touch's down means that touch is a second touch within
    // the window.
    auto cancelledAt = [&](int64_t t_ns) {
      return std::any_of(taps.begin(), taps.end(), [&](const TimerRecord* t) {
        return t->end == TimerEnd::Cancelled && t->end_ns == t_ns;
      });
    };
    Lane& lane = lanes_.get("gestures", "", kTactora);
    // Every fired tap-window timer is a single tap at its firing time.
    for (const TimerRecord* t : taps)
      if (t->end == TimerEnd::Fired) gesture(lane, t->end_ns, "tap", timerText(*t));
    for (const Item& touch : touches_) {
      // Ignored touches and touches still open at the end are skipped.
      if (touch.open || touch.state != "delivered") continue;
      const int64_t down = touch.start_ns, up = touch.end_ns;
      const TimerRecord* hold = nullptr;
      for (const TimerRecord* h : holds)
        if (h->end == TimerEnd::Fired && h->end_ns >= down && h->end_ns <= up) hold = h;
      if (hold) {
        gesture(lane, hold->end_ns, cancelledAt(down) ? "tap + hold" : "hold", timerText(*hold));
        continue;
      }
      // A tap timer scheduled at the lift means the lift opened a fresh window, so the gesture is
      // not yet finished.
      const bool newWindow = std::any_of(
          taps.begin(), taps.end(), [&](const TimerRecord* t) { return t->scheduled_ns == up; });
      const bool vetoed = std::any_of(vetoes.begin(), vetoes.end(), [&](const TimerRecord* v) {
        return v->scheduled_ns >= down && v->scheduled_ns <= up;
      });
      // For example, a lift at 1.0 s schedules a window, and a down at 1.2 s cancels it at 1.2 s.
      // If the lift at 1.3 s schedules nothing new, with no hold and no veto, the result is a
      // double tap at 1.3 s.
      if (cancelledAt(down) && !newWindow && !vetoed) gesture(lane, up, "double tap", touch.detail);
    }
    // Taps were pushed before touch-derived gestures, so the stable sort interleaves them by time
    // and keeps push order for equal times.
    std::stable_sort(lane.items.begin(), lane.items.end(),
                     [](const Item& a, const Item& b) { return a.start_ns < b.start_ns; });
  }

  void gesture(Lane& lane, int64_t t_ns, const std::string& name, const std::string& why) {
    Item it;
    it.start_ns = it.end_ns = t_ns;
    it.kind = "gesture";
    std::string actions, records;
    // Actions are attributed only when they happen at exactly the gesture's time. A repeated
    // action name appears once in the label, while every record goes into the detail: a down and
    // an up of the home button give "home" once.
    for (const TraceRecord* a : actions_) {
      if (a->t_ns != t_ns) continue;
      const std::string& act = actionNames().at(a->op);
      if (actions.find(act) == std::string::npos) actions += (actions.empty() ? "" : ", ") + act;
      records += "\n" + host::toText(*a);
    }
    it.label = name + (actions.empty() ? "" : " → " + actions);
    it.state = actions.empty() ? "noAction" : "action";
    it.detail = name + " at " + host::formatSeconds(t_ns) + "\n" + why + records;
    lane.items.push_back(std::move(it));
  }

  const ReportInput& in_;
  int64_t end_ns_;
  Lanes lanes_;
  OpenBand touch_, detecting_, matching_, screen_, locked_, foreground_, alert_, sheet_;
  bool touchDelivered_ = false, screenOn_ = false, lockedNow_ = false, lockKnown_ = false;
  size_t touchDownIndex_ = 0;
  std::string foregroundApp_;
  std::map<std::string, OpenBand> flags_;
  std::vector<Item> touches_;
  std::vector<const TraceRecord*> actions_;
};

// Both ends are inclusive, so a mark exactly on a window edge is kept.
bool overlaps(const Item& it, int64_t from, int64_t to) {
  return it.end_ns >= from && it.start_ns <= to;
}

}  // namespace

Timeline buildTimeline(const ReportInput& input, const Window& window) {
  int64_t end = input.end_ns;
  // With an end of -1, the latest record time is used, and an empty trace gives 0.
  if (end < 0) {
    end = 0;
    for (const auto& r : input.trace) end = std::max(end, r.t_ns);
  }
  Timeline tl;
  tl.from_ns = window.from_ns.value_or(0);
  // An absent end means the run's end. The window's end is held at no earlier than its start, so
  // an inverted window has zero width.
  tl.to_ns = std::max(window.to_ns.value_or(end), tl.from_ns);
  for (Lane& lane : Builder(input, end).build()) {
    // Items keep their real times, and whole items are kept or dropped. Lanes left empty,
    // including the five made in build(), are omitted.
    std::erase_if(lane.items, [&](const Item& it) { return !overlaps(it, tl.from_ns, tl.to_ns); });
    if (!lane.items.empty()) tl.lanes.push_back(std::move(lane));
  }
  return tl;
}

}  // namespace sim::report
