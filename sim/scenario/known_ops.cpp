/*
 * Gathers every op the simulator can record into one sorted map from op to argument keys, and uses
 * it to refuse expectations that could never match. The ops come from four sources: device events,
 * platform calls, traced selectors and scenario inputs. allOps merges them once, and knownKeys and
 * knownOps read the result. unknownInExpectation checks each op of a sequence, or the op and each
 * argument path of a single expectation. Its messages suggest near names through nearestWords,
 * which ranks candidates by Levenshtein edit distance.
 */
#include "sim/scenario/known_ops.h"

#include <algorithm>
#include <map>

#include "sim/scenario/input_records.h"

namespace sim::scenario {

namespace {

using Keys = std::vector<std::string>;

// The device's own records (sim/, host/process.cpp): "device." and what changed.
const std::map<std::string, Keys, std::less<>>& deviceOps() {
  static const std::map<std::string, Keys, std::less<>> ops = {
      {"device.alertDismissed", {"title", "index", "button"}},
      {"device.alertShown", {"title", "message", "buttons", "delegate", "tag"}},
      {"device.appState", {"app", "state"}},
      {"device.appSwitcher", {"shown"}},
      {"device.assistant", {"shown"}},
      {"device.controlCenter", {"shown"}},
      {"device.controlCenterIgnored", {}},
      {"device.crashed", {"class", "selector", "image", "fault"}},
      {"device.darwinPost", {"name"}},
      {"device.fingerDetection", {"on"}},
      {"device.fingerprintMatched", {}},
      {"device.homeDoubleTap", {"action"}},
      {"device.homeHeld", {}},
      {"device.homePress", {"action"}},
      {"device.homeScreen", {"from"}},
      {"device.imageLoaded", {"path", "image"}},
      {"device.linkOpened", {"url", "app"}},
      {"device.linkUnhandled", {"url"}},
      {"device.lockPress", {"action"}},
      {"device.locked", {}},
      {"device.matchIgnored", {}},
      {"device.matching", {"on"}},
      {"device.message", {"lightsScreen"}},
      {"device.paneRowTapped", {"row", "action"}},
      {"device.paneShown", {"pane", "rows"}},
      {"device.passcodePrompt", {}},
      {"device.presentIgnored", {"controller", "presenting"}},
      {"device.reachability", {"active"}},
      {"device.reachabilityEnabled", {"enabled"}},
      {"device.reachabilityIgnored", {"reason"}},
      {"device.reachabilityTrigger", {"action", "code"}},
      {"device.screenOff", {"reason"}},
      {"device.screenOn", {"reason", "locked"}},
      {"device.screenshot", {"count", "flash"}},
      {"device.screenshotChord", {}},
      {"device.sensorEvent", {"code"}},
      {"device.sensorIgnored", {"code"}},
      {"device.settingChanged", {"key", "value", "notification"}},
      {"device.shareSheetShown",
       {"items", "excluded", "presenter", "popover", "anchor", "sourceRect"}},
      {"device.sheetDismissed", {"controller"}},
      {"device.started", {"systemVersion", "ios9"}},
      {"device.unlockRefused", {"passcode"}},
      {"device.unlocked", {"by"}},
      {"device.viewControllerShown", {"controller", "presenter"}},
  };
  return ops;
}

// The platform's functions that record a plug-in's call (host/*.cpp, recordOp).
const std::map<std::string, Keys, std::less<>>& hostOps() {
  static const std::map<std::string, Keys, std::less<>> ops = {
      {"AudioServicesPlaySystemSound", {"sound"}},
      {"AudioServicesPlaySystemSoundWithVibration", {"soundId", "object", "pattern"}},
      {"CFNotificationCenterAddObserver", {"name", "suspensionBehavior"}},
      {"CFNotificationCenterPostNotification", {"name", "deliverImmediately"}},
      {"FigVibratorInitialize", {"arg"}},
      {"FigVibratorPlayVibrationWithDictionary", {"pattern", "a", "b", "c", "d"}},
      {"IOPMAssertionCreateWithDescription",
       {"type", "name", "details", "reason", "bundlePath", "timeout", "timeoutAction", "id"}},
      {"IOPMAssertionRelease", {"id", "held"}},
      {"MSHookMessageEx", {"class", "meta", "selector", "kind"}},
      {"class_addMethod", {"class", "meta", "selector", "kind", "types"}},
      {"dlopen", {"path", "mode"}},
      {"notify_post", {"name"}},
      {"writeToFile:atomically:", {"path", "atomically", "ok", "error", "syncError"}},
  };
  return ops;
}

// The device's methods defined as traced (a plug-in's call of one is recorded). Their records
// carry "self", one key per selector part, and "passedOn" and "caller" when passed on.
const std::vector<std::string>& tracedSelectors() {
  // Each selector becomes an op of its own, with keys derived by selectorKeys.
  static const std::vector<std::string> sels = {
      "_handleReachabilityActivated",
      "_lockButtonDown:fromSource:",
      "_lockButtonUp:fromSource:",
      "_menuButtonDown:",
      "_menuButtonUp:",
      "_startFingerDetection",
      "_startMatching",
      "_stopFingerDetection",
      "_stopMatching",
      "activatePluginForEvent:eventSource:context:",
      "addObserver:",
      "attemptUnlockWithPasscode:",
      "clearMenuButtonTimer",
      "dismissAssistantViewIfNecessary:",
      "handleMenuDoubleTap",
      "isMenuDoubleTapAllowed",
      "lockButtonDown:",
      "lockButtonUp:",
      "openURL:",
      "presentViewController:animated:completion:",
      "reachabilityModeActive",
      "removeObject:",
      "removeObserver:",
      "saveScreenshot:",
      "setApplicationState:",
      "setReachabilityEnabled:",
      "show",
  };
  return sels;
}

// Splits at each colon; text after the last colon is dropped. "_lockButtonDown:fromSource:" gives
// self, _lockButtonDown, fromSource, passedOn, caller. "show" has no colon, so it gives only self,
// passedOn, caller.
Keys selectorKeys(const std::string& sel) {
  Keys keys = {"self"};
  std::string part;
  for (char c : sel) {
    if (c != ':') {
      part += c;
      continue;
    }
    keys.push_back(part);
    part.clear();
  }
  keys.push_back("passedOn");
  keys.push_back("caller");
  return keys;
}

const std::map<std::string, Keys, std::less<>>& allOps() {
  // Built once on first use. Neither insert nor emplace overwrites an existing entry, so when two
  // sources name the same op the earlier source's keys win, in the order device, host, selectors,
  // inputs. The std::less<> comparator lets knownKeys look up a string_view without building a
  // string.
  static const std::map<std::string, Keys, std::less<>> ops = [] {
    std::map<std::string, Keys, std::less<>> all(deviceOps().begin(), deviceOps().end());
    all.insert(hostOps().begin(), hostOps().end());
    for (const auto& sel : tracedSelectors()) all.emplace(sel, selectorKeys(sel));
    for (const auto& [op, keys] : inputOps()) all.emplace(op, keys);
    return all;
  }();
  return ops;
}

// Levenshtein distance kept in one row of b.size()+1 entries. After pass i, row[j] is the distance
// between the first i characters of a and the first j of b. diagonal keeps the previous pass's
// value at j-1 before it is overwritten. "kitten" and "sitting" give 3.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // The three choices are deletion, insertion, and substitution, which costs 0 when the
      // characters are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  // Words are separated by ", " with no leading separator; an empty list gives an empty string.
  for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// A known op gives nothing; an unknown one gives a message naming up to three nearest known ops,
// three being nearestWords' default count.
std::optional<std::string> unknownOp(const std::string& op) {
  if (knownKeys(op)) return std::nullopt;
  return "no part of the system records op " + shownWord(op) +
         " (nearest known ops: " + joined(nearestWords(op, knownOps())) + ")";
}

}  // namespace

const std::vector<std::string>* knownKeys(std::string_view op) {
  const auto& ops = allOps();
  auto it = ops.find(op);
  return it == ops.end() ? nullptr : &it->second;
}

std::vector<std::string> knownOps() {
  std::vector<std::string> out;
  // allOps is a std::map, so the names come out sorted.
  for (const auto& [op, keys] : allOps()) out.push_back(op);
  return out;
}

// Scores every candidate, then orders by distance alone. stable_sort keeps ties in candidate
// order, so with candidates from knownOps, equally near words stay alphabetical. When there are
// fewer candidates than count, all of them are returned.
std::vector<std::string> nearestWords(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t count) {
  std::vector<std::pair<size_t, std::string>> scored;
  for (const auto& c : candidates) scored.emplace_back(editDistance(word, c), c);
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (size_t i = 0; i < scored.size() && i < count; ++i) out.push_back(scored[i].second);
  return out;
}

std::optional<std::string> unknownInExpectation(const TraceExpectation& e) {
  // A sequence is checked by its op names only, since readExpectLine gives a sequence no argument
  // filter.
  if (e.kind == ExpectKind::Sequence) {
    for (const auto& op : e.sequence)
      if (auto problem = unknownOp(op)) return problem;
    return std::nullopt;
  }
  if (auto problem = unknownOp(e.op)) return problem;
  // knownKeys cannot be null here, because unknownOp returned nothing, which it does only for a
  // known op.
  const std::vector<std::string>& keys = *knownKeys(e.op);
  for (const auto& a : e.filter.args) {
    // A key that itself holds a dot ("a.b") is allowed whole, as argAt finds it.
    if (std::find(keys.begin(), keys.end(), a.path) != keys.end()) continue;
    // For a dotted path such as "key.sub", only "key" has to be a known key. With no dot, find
    // returns npos and substr keeps the whole path.
    const std::string first = a.path.substr(0, a.path.find('.'));
    if (std::find(keys.begin(), keys.end(), first) != keys.end()) continue;
    // An op with no keys gets its own message, since there is no key near enough to suggest.
    if (keys.empty())
      return "op " + e.op + " carries no arguments, so " + shownWord(a.path) + " can never match";
    return "op " + e.op + " never carries the argument " + shownWord(first) +
           " (nearest: " + joined(nearestWords(first, keys)) + "; all: " + joined(keys) + ")";
  }
  return std::nullopt;
}

}  // namespace sim::scenario
