/*
 * Turns a parsed Scenario back into .scn text. word quotes any string the tokenizer would split or
 * misread, real prints numbers in their shortest round-trip form, typed puts a type keyword before
 * a value, and hex spells raw bytes. writeScenario writes the comment lines, one device line, the
 * file, symbol, class, scheme and settings lines, then `boot`, one `at` line per timeline action
 * through actionLine, and a closing `run` line.
 */
#include "sim/scenario/scenario_writer.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "host/trace.h"

namespace sim::scenario {
namespace {

// A word the parser reads back unchanged: quoted, with the escapes the language knows. A '$' is
// quoted too, since outside quotes it starts a token ($plugin).
std::string word(const std::string& w) {
  // An empty word is never plain, so it is written as "" and does not vanish from the line.
  bool plain = !w.empty();
  for (char c : w)
    if (c == ' ' || c == '\t' || c == '#' || c == '"' || c == '\\' || c == '\n' || c == '$' ||
        static_cast<unsigned char>(c) < 0x20)
      plain = false;
  if (plain) return w;
  // Only a quote or a backslash gets a backslash in front of it, and newline and tab become \n and
  // \t; every other byte is copied inside the quotes as it is, so say "hi" becomes "say \"hi\"".
  std::string out = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\')
      out += '\\', out += c;
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out + "\"";
}

std::string real(double v) {
  char buf[64];
  // With no format argument, to_chars gives the shortest text that reads back as the same double,
  // so 0.1 is written 0.1 and 2.0 is written 2.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) throw std::logic_error("unprintable real");
  return std::string(buf, end);
}

// `TYPE VALUE` for the values a scenario can hold.
std::string typed(const host::PValue& v) {
  const auto& s = v.storage();
  if (auto b = std::get_if<bool>(&s)) return std::string("bool ") + (*b ? "true" : "false");
  if (auto i = std::get_if<int64_t>(&s)) return "int " + std::to_string(*i);
  if (auto d = std::get_if<double>(&s)) return "real " + real(*d);
  if (auto f = std::get_if<host::PFloat>(&s)) return "real " + real(f->value);
  if (auto str = std::get_if<std::string>(&s)) return "string " + word(*str);
  throw std::logic_error("a scenario holds only booleans, numbers and strings");
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The high nibble comes first and digits are lower case, so byte 0xAB gives "ab" and the text is
  // twice as long as the bytes.
  for (unsigned char c : bytes) out += digits[c >> 4], out += digits[c & 15];
  return out;
}

}  // namespace

// Each kind maps to a fixed keyword phrase, and kinds that carry data append only the Action
// fields that kind uses: names go through word and values through typed.
std::string actionLine(const Action& a) {
  switch (a.kind) {
    case ActionKind::FingerDown:
      return "finger down";
    case ActionKind::FingerUp:
      return "finger up";
    case ActionKind::FingerHeld:
      return "finger held";
    case ActionKind::Sensor:
      return "sensor " + std::to_string(a.number);
    case ActionKind::HomeDown:
      return "home down";
    case ActionKind::HomeUp:
      return "home up";
    case ActionKind::HomePress:
      return "home press";
    case ActionKind::LockDown:
      return "lock down";
    case ActionKind::LockUp:
      return "lock up";
    case ActionKind::LockPress:
      return "lock press";
    case ActionKind::ScreenOff:
      return "screen off";
    case ActionKind::ScreenOn:
      return "screen on";
    case ActionKind::Match:
      return "match";
    case ActionKind::Message:
      return a.flag ? "message" : "message dark";
    case ActionKind::ControlCenter:
      return "control-center";
    case ActionKind::AppState:
      return "app " + word(a.name) + " state " + std::to_string(a.number);
    case ActionKind::Launch:
      return "launch " + word(a.name);
    case ActionKind::Post:
      return "post " + word(a.name);
    case ActionKind::PaneSet:
      // An empty notification means nothing is posted after the write, written as silent;
      // otherwise notify is written with the quoted name.
      return "pane set " + word(a.name) + " " + typed(a.value) +
             (a.notification.empty() ? " silent" : " notify " + word(a.notification));
    case ActionKind::PaneTap:
      return "pane tap " + word(a.name);
    case ActionKind::AlertDismiss:
      return "alert dismiss " + std::to_string(a.number);
    case ActionKind::SheetDismiss:
      return "sheet dismiss";
    case ActionKind::FileSet:
      return "file set " + word(a.name) + " " + typed(a.value) + (a.flag ? " notify" : "");
    case ActionKind::FileDelete:
      return "file delete";
    case ActionKind::FileBytes:
      return "file bytes " + hex(a.bytes);
    case ActionKind::ExpectState: {
      std::string out = "expect state";
      // Keys are written unquoted and joined by '=' to their quoted value, so key k with value two
      // words gives k="two words".
      for (const auto& c : a.state) out += " " + c.key + "=" + word(c.value);
      return out;
    }
  }
  throw std::logic_error("unknown action");
}

namespace {

// Only an idiom of exactly 1 writes pad; any other present value writes phone, and an absent one
// writes none.
const char* idiomWord(const std::optional<long>& idiom) {
  if (!idiom) return "none";
  return *idiom == 1 ? "pad" : "phone";
}

}  // namespace

std::string writeScenario(const Scenario& s, const std::string& comment) {
  std::ostringstream out;
  std::istringstream lines(comment);
  // getline splits on newlines, so each comment line gets its own "# " and an empty comment writes
  // nothing.
  for (std::string line; std::getline(lines, line);) out << "# " << line << "\n";
  const sim::DeviceConfig& d = s.device;
  const host::DeviceInfo& i = d.info;
  // The whole device set-up goes on one line. Assistant is written as unsupported whenever it is
  // unsupported, whatever assistantEnabled holds, and "airdrop off" appears only when AirDrop
  // activity is off.
  out << "device version " << word(i.systemVersion) << " model " << word(i.model) << " screen "
      << real(i.screenWidth) << "x" << real(i.screenHeight) << " idiom " << idiomWord(i.idiom)
      << " passcode " << (d.passcodeLocked ? "on" : "off") << " assistant "
      << (!d.assistantSupported ? "unsupported"
          : d.assistantEnabled  ? "on"
                                : "off")
      << " trigger " << (d.springBoardTrigger ? "on" : "off")
      << (d.airDropActivity ? "" : " airdrop off") << " seed " << i.seed << "\n";
  for (const auto& [path, contents] : d.files)
    out << "file " << word(path) << " " << word(contents) << "\n";
  for (const auto& name : d.missingSymbols) out << "missing-symbol " << word(name) << "\n";
  for (const auto& name : d.extraClasses) out << "class " << word(name) << "\n";
  for (const auto& scheme : d.urlSchemes) out << "url-scheme " << word(scheme) << "\n";
  // Raw settings bytes replace the dictionary: when they are set, neither setting lines nor
  // settings-binary are written.
  if (s.settingsBytes) {
    out << "settings-bytes " << hex(*s.settingsBytes) << "\n";
  } else {
    for (const auto& [key, value] : s.settings)
      out << "setting " << word(key) << " " << typed(value) << "\n";
    if (s.settingsBinary) out << "settings-binary\n";
  }
  if (!s.installPackage) out << "no-package\n";
  out << "boot\n";
  for (const Action& a : s.timeline)
    out << "at " << host::formatSeconds(a.t_ns) << " " << actionLine(a) << "\n";
  // end_ns() gives the run time, or two seconds after the last action when there is none, so the
  // written file stops where the scenario would.
  out << "run " << host::formatSeconds(s.end_ns()) << "\n";
  return out.str();
}

}  // namespace sim::scenario
