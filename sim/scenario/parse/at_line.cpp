/*
 * Parses one `at T ACTION ...` line into an Action: word 1 is the time, word 2 chooses the action,
 * and later words fill the kind and its fields. Each branch sets next to the index just past the
 * words it used, and noMore then refuses anything left over. Every error goes through Line::fail,
 * which throws, so no branch returns a half-filled action.
 */
#include "sim/scenario/parse/at_line.h"

#include "sim/scenario/known_ops.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

Action readAtLine(const Line& line) {
  Action a;
  a.line = line.number();
  a.t_ns = line.time(1);
  const std::string_view w = line.word(2, "an action");
  size_t next = 3;
  // For actions chosen by a fixed word at index 3, this sets the kind and next = 4, or fails with
  // the allowed words listed, e.g. "bad finger sideways (down, up, held)".
  auto choose = [&](std::initializer_list<std::pair<const char*, ActionKind>> options) {
    const std::string_view v = line.word(3, "a word");
    for (const auto& [name, kind] : options)
      if (line.is(3, name)) {
        a.kind = kind;
        next = 4;
        return;
      }
    std::string list;
    for (const auto& o : options) list += (list.empty() ? "" : ", ") + std::string(o.first);
    line.fail("bad " + std::string(w) + " " + shownWord(v) + " (" + list + ")");
  };
  // A quoted action word is refused, and line.is ignores quoted words, so quoting can never select
  // an action or a keyword.
  if (line[2].quoted) {
    line.fail("unknown action " + shownWord(w));
  } else if (w == "finger") {
    choose({{"down", ActionKind::FingerDown},
            {"up", ActionKind::FingerUp},
            {"held", ActionKind::FingerHeld}});
  } else if (w == "sensor") {
    a.kind = ActionKind::Sensor;
    const std::string_view v = line.word(3, "a sensor code");
    auto code = parseInt(v);
    if (!code) line.fail("bad sensor code " + shownWord(v) + " (a whole number)");
    a.number = *code;
    next = 4;
  } else if (w == "home") {
    choose({{"down", ActionKind::HomeDown},
            {"up", ActionKind::HomeUp},
            {"press", ActionKind::HomePress}});
  } else if (w == "lock") {
    choose({{"down", ActionKind::LockDown},
            {"up", ActionKind::LockUp},
            {"press", ActionKind::LockPress}});
  } else if (w == "screen") {
    choose({{"off", ActionKind::ScreenOff}, {"on", ActionKind::ScreenOn}});
  } else if (w == "match") {
    a.kind = ActionKind::Match;
  } else if (w == "message") {
    a.kind = ActionKind::Message;
    // A message lights the screen unless a bare "dark" follows, which clears the flag and is
    // consumed.
    a.flag = true;
    if (line.is(3, "dark")) {
      a.flag = false;
      next = 4;
    }
  } else if (w == "control-center") {
    a.kind = ActionKind::ControlCenter;
  } else if (w == "app") {
    a.kind = ActionKind::AppState;
    a.name = line.word(3, "a bundle identifier");
    if (!line.is(4, "state")) line.fail("expected 'state N' after the bundle identifier");
    const std::string_view v = line.word(5, "an app state");
    auto n = parseInt(v);
    // The state has to fit an unsigned 32-bit value, 0 through 4294967295.
    if (!n || *n < 0 || *n > int64_t{UINT32_MAX})
      line.fail("bad app state " + shownWord(v) + " (a whole number from 0 to 4294967295)");
    a.number = *n;
    next = 6;
  } else if (w == "launch") {
    a.kind = ActionKind::Launch;
    a.name = line.word(3, "a bundle identifier");
    next = 4;
  } else if (w == "post") {
    a.kind = ActionKind::Post;
    a.name = line.word(3, "a notification name");
    next = 4;
  } else if (w == "pane" && line.is(3, "tap")) {
    a.kind = ActionKind::PaneTap;
    a.name = line.word(4, "a row name");
    next = 5;
  } else if (w == "pane") {
    if (!line.is(3, "set")) line.fail("expected 'pane set KEY TYPE VALUE' or 'pane tap NAME'");
    a.kind = ActionKind::PaneSet;
    a.name = line.word(4, "a setting key");
    // typedValue reads the TYPE at index 5 and the VALUE at 6, hence next = 7. The notification
    // defaults to kSettingsChanged. "silent" clears it, and the input record then writes it as
    // null; "notify NAME" replaces it.
    a.value = line.typedValue(5);
    a.notification = kSettingsChanged;
    next = 7;
    if (line.is(7, "silent")) {
      a.notification.clear();
      next = 8;
    } else if (line.is(7, "notify")) {
      a.notification = line.word(8, "a notification name");
      next = 9;
    }
  } else if (w == "alert") {
    if (!line.is(3, "dismiss")) line.fail("expected 'alert dismiss N'");
    a.kind = ActionKind::AlertDismiss;
    const std::string_view v = line.word(4, "a button index");
    auto n = parseInt(v);
    // allDigits has to hold as well as parseInt, so the index is accepted only as bare digits.
    if (!n || !allDigits(v)) line.fail("bad button index " + shownWord(v) + " (0, 1, ...)");
    a.number = *n;
    next = 5;
  } else if (w == "sheet") {
    if (!line.is(3, "dismiss")) line.fail("expected 'sheet dismiss'");
    a.kind = ActionKind::SheetDismiss;
    next = 4;
  } else if (w == "file") {
    if (line.is(3, "set")) {
      a.kind = ActionKind::FileSet;
      a.name = line.word(4, "a setting key");
      a.value = line.typedValue(5);
      next = 7;
      if (line.is(7, "notify")) {
        a.flag = true;
        next = 8;
      }
    } else if (line.is(3, "delete")) {
      a.kind = ActionKind::FileDelete;
      next = 4;
    } else if (line.is(3, "bytes")) {
      a.kind = ActionKind::FileBytes;
      a.bytes = line.hexBytes(4);
      // hexBytes joins every remaining word, so the bytes may be split across words; next = size
      // leaves nothing for noMore to refuse.
      next = line.size();
    } else {
      line.fail("expected 'file set', 'file delete' or 'file bytes' in the timeline");
    }
  } else if (w == "expect") {
    if (!line.is(3, "state"))
      line.fail(
          "only 'expect state' is checked at an instant; write trace expectations without 'at'");
    a.kind = ActionKind::ExpectState;
    // Each remaining word is one KEY=VALUE check. A word with no '=' or with an empty key fails,
    // but an empty value after '=' is kept.
    for (size_t i = 4; i < line.size(); ++i) {
      const std::string_view kv = line[i].text;
      const size_t eq = kv.find('=');
      if (eq == std::string::npos || eq == 0)
        line.fail("bad state check " + shownWord(kv) + " (KEY=VALUE, such as screenOn=true)");
      // Refused before the run, as an op nothing records is, naming the keys it could be.
      if (auto problem = unknownStateKey(std::string(kv.substr(0, eq)))) line.fail(*problem);
      a.state.push_back({std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1))});
    }
    if (a.state.empty()) line.fail("expect state needs at least one KEY=VALUE");
    next = line.size();
  } else {
    line.fail("unknown action " + shownWord(w) +
              " (finger, sensor, home, lock, screen, match, message, control-center, app, launch, "
              "post, pane, alert, sheet, file, expect)");
  }
  // Every branch that returns normally has moved next past its last word, so any extra word, such
  // as "at 1 match now", fails here.
  line.noMore(next);
  return a;
}

}  // namespace sim::scenario
