/*
 * Reads each set-up line of a scenario into its Scenario, choosing the handler by the line's first
 * word. SetupLines keeps the line number of each thing already given, so a repeat is refused with
 * the first line named. The settings file has three sources that exclude one another: `setting`
 * and `settings-binary` build a dictionary, `settings-bytes` and `settings-fixture` give raw
 * bytes, and a `file` line at kSettingsPath gives text. settingsDictionary, settingsRaw and file
 * keep that rule. Fixture paths are checked first by their words, then by canonical path, so a
 * symbolic link cannot lead outside the scenario's folder.
 */
#include "sim/scenario/parse/setup_lines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/scenario/values.h"

namespace sim::scenario {

namespace {

// A fixture path must stay inside the scenario's folder.
bool safeRelativePath(const std::string& p) {
  // A leading '/' is refused here on every platform; is_absolute and has_root_name catch the other
  // rooted forms the platform's path type knows.
  if (p.empty() || p.front() == '/') return false;
  std::filesystem::path path(p);
  if (path.is_absolute() || path.has_root_name()) return false;
  // Whole components are compared: "a/../b" is refused though it ends up inside, while a name such
  // as "..x" passes.
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

// Whether a real (canonical) path lies inside a real folder.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Walks the two paths component by component, so folder /s/x does not hold /s/xy; a path shorter
  // than the folder runs out first and is refused.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

// A path on the simulated device, checked only by its words: "/" alone is too short, and any ".."
// component is refused.
bool safeDevicePath(const std::string& p) {
  if (p.size() < 2 || p.front() != '/') return false;
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return false;
  return true;
}

// Digits and dots with no empty part: "9.3.5" and "08" pass, while "", ".9", "9." and "9..3" fail.
bool isVersion(const std::string& v) {
  if (v.empty() || v.front() == '.' || v.back() == '.' || v.find("..") != std::string::npos)
    return false;
  return std::all_of(v.begin(), v.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

bool SetupLines::starts(std::string_view word) {
  static const std::vector<std::string> kSetup = {
      "device",         "setting", "settings-binary", "settings-bytes", "settings-fixture", "file",
      "missing-symbol", "class",   "url-scheme",      "no-package",     "variants",         "boot"};
  return std::find(kSetup.begin(), kSetup.end(), word) != kSetup.end();
}

void SetupLines::read(const Line& line, Scenario& s) {
  const std::string w(line[0].text);
  if (w == "device") return device(line, s);
  if (w == "variants") return variants(line);
  if (w == "setting") return setting(line, s);
  // Takes no words and only counts as a dictionary source, so it combines with `setting` lines and
  // just switches the output to a binary plist.
  if (w == "settings-binary") {
    line.noMore(1);
    settingsDictionary(line);
    s.settingsBinary = true;
    return;
  }
  // settingsRaw refuses any earlier raw source too, so a second settings-bytes line conflicts with
  // the first.
  if (w == "settings-bytes") {
    settingsRaw(line);
    s.settingsBytes = line.hexBytes(1);
    return;
  }
  if (w == "settings-fixture") return fixture(line, s);
  if (w == "file") return file(line, s);
  // Repeats are not checked: each missing-symbol or class line appends another entry.
  if (w == "missing-symbol") {
    s.device.missingSymbols.emplace_back(line.word(1, "a symbol name"));
    line.noMore(2);
    return;
  }
  if (w == "class") {
    s.device.extraClasses.emplace_back(line.word(1, "a class name"));
    line.noMore(2);
    return;
  }
  if (w == "url-scheme") return urlScheme(line, s);
  // Any word with no branch above ends up here, so the caller passes only words starts() accepts,
  // and never `boot`.
  line.noMore(1);  // no-package
  s.installPackage = false;
}

void SetupLines::variants(const Line& line) {
  // 0 means no variants line seen; line numbers start at 1, so the first one is always recorded.
  if (variantsSeen_)
    line.fail("variants given twice (first at line " + std::to_string(variantsSeen_) + ")");
  variantsSeen_ = line.number();
  if (line.size() < 2)
    line.fail("variants needs at least one version, such as 'variants 8.4 9.3.5'");
  // Compares the strings exactly: "9.3 9.3" is refused, while "9.3 9.3.0" are two variants.
  std::map<std::string, int> seen;
  for (size_t i = 1; i < line.size(); ++i) {
    const std::string v(line[i].text);
    if (!isVersion(v))
      line.fail("bad version " + shownWord(v) + " (digits and dots, such as 8.4 or 9.3.5)");
    if (!seen.emplace(v, int(i)).second) line.fail("variant " + shownWord(v) + " given twice");
  }
}

void SetupLines::settingsDictionary(const Line& line) {
  // Only the first dictionary line is kept, so a later raw or file source names it.
  if (rawSettingsLine_) conflict(line, rawSettingsLine_);
  if (fileSettingsLine_) conflict(line, fileSettingsLine_);
  if (!dictSettingsLine_) dictSettingsLine_ = line.number();
}

void SetupLines::settingsRaw(const Line& line) {
  if (rawSettingsLine_) conflict(line, rawSettingsLine_);
  if (dictSettingsLine_) conflict(line, dictSettingsLine_);
  if (fileSettingsLine_) conflict(line, fileSettingsLine_);
  rawSettingsLine_ = line.number();
}

void SetupLines::conflict(const Line& line, int other) {
  line.fail("line " + std::to_string(other) + " already gives the settings file another way");
}

void SetupLines::device(const Line& line, Scenario& s) const {
  host::DeviceInfo& info = s.device.info;
  // Words come in KEY VALUE pairs after `device`; word(i + 1) refuses a key with no value. A key
  // given twice keeps its last value.
  for (size_t i = 1; i < line.size(); i += 2) {
    const std::string key(line[i].text);
    if (line[i].quoted) line.fail("unexpected " + shownWord(key) + " in device line");
    const std::string v(line.word(i + 1, "a value"));
    // Returns quietly on a match; otherwise builds "phone|pad|none" for the error.
    auto pick = [&](std::initializer_list<const char*> options) {
      for (const char* o : options)
        if (v == o) return;
      std::string list;
      for (const char* o : options) list += (list.empty() ? "" : "|") + std::string(o);
      line.fail("bad " + key + " " + shownWord(v) + " (" + list + ")");
    };
    if (key == "version") {
      // variants_ comes from the pre-scan, so even a device line above the variants line is
      // refused.
      if (!variants_.versions.empty())
        line.fail("the version comes from the variants line (line " +
                  std::to_string(variants_.line) +
                  "): a device line of a scenario with variants gives none");
      info.systemVersion = v;
    } else if (key == "model") {
      info.model = v;
    } else if (key == "screen") {
      // Splits at the first 'x': "375x667" gives 375 and 667; "375" without an 'x' leaves both
      // empty and is refused, as is a zero or negative side.
      const size_t x = v.find('x');
      std::optional<double> w, h;
      if (x != std::string::npos) {
        w = parseReal(std::string_view(v).substr(0, x));
        h = parseReal(std::string_view(v).substr(x + 1));
      }
      if (!w || !h || *w <= 0 || *h <= 0)
        line.fail("bad screen " + shownWord(v) + " (WIDTHxHEIGHT in points, such as 375x667)");
      info.screenWidth = *w;
      info.screenHeight = *h;
    } else if (key == "idiom") {
      pick({"phone", "pad", "none"});
      // phone gives 0, pad gives 1, none leaves the idiom unset.
      info.idiom = v == "phone" ? std::optional<long>(0)
                   : v == "pad" ? std::optional<long>(1)
                                : std::nullopt;
    } else if (key == "passcode") {
      pick({"on", "off"});
      s.device.passcodeLocked = v == "on";
    } else if (key == "assistant") {
      // "unsupported" clears both flags; "off" keeps support but disables it.
      pick({"on", "off", "unsupported"});
      s.device.assistantSupported = v != "unsupported";
      s.device.assistantEnabled = v == "on";
    } else if (key == "trigger") {
      pick({"on", "off"});
      s.device.springBoardTrigger = v == "on";
    } else if (key == "airdrop") {
      pick({"on", "off"});
      s.device.airDropActivity = v == "on";
    } else if (key == "seed") {
      uint64_t seed = 0;
      // from_chars into an unsigned type refuses "-1", values past 2^64-1 and trailing text; the
      // empty word is checked explicitly.
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        line.fail("bad seed " + shownWord(v) + " (a whole number from 0 to 18446744073709551615)");
      info.seed = seed;
    } else {
      line.fail("unknown device property " + shownWord(key) +
                " (version, model, screen, idiom, passcode, assistant, trigger, airdrop, seed)");
    }
  }
}

// A scheme as links spell it: a letter, then letters, digits, '+', '-' or '.'.
void SetupLines::urlScheme(const Line& line, Scenario& s) {
  const std::string scheme(line.word(1, "a link scheme"));
  line.noMore(2);
  // A quoted empty word reaches scheme[0], which for a std::string is '\0' and is refused.
  const bool ok =
      std::isalpha(static_cast<unsigned char>(scheme[0])) &&
      std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
  if (!ok)
    line.fail(
        "bad link scheme " + shownWord(scheme) +
        " (a letter, then letters, digits, '+', '-' or '.', without '://', such as tweetbot)");
  // Folded to lower case, so "Tweetbot" after "tweetbot" is a repeat; the folded form is what is
  // stored.
  std::string folded = scheme;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  auto [it, fresh] = schemeLines_.emplace(folded, line.number());
  if (!fresh)
    line.fail("url-scheme " + shownWord(scheme) + " given twice (first at line " +
              std::to_string(it->second) + ")");
  s.device.urlSchemes.push_back(folded);
}

void SetupLines::setting(const Line& line, Scenario& s) {
  // Marked as a dictionary source before its words are read, so a settings conflict is reported
  // first. TYPE and VALUE fill words 2 and 3, hence noMore(4).
  settingsDictionary(line);
  const std::string key(line.word(1, "a setting key"));
  host::PValue value = line.typedValue(2);
  line.noMore(4);
  auto [it, fresh] = settingLines_.emplace(key, line.number());
  if (!fresh)
    line.fail("setting " + shownWord(key) + " given twice (first at line " +
              std::to_string(it->second) + ")");
  s.settings[key] = std::move(value);
}

void SetupLines::fixture(const Line& line, Scenario& s) {
  // Counts as raw bytes before the path is checked, as settings-bytes does.
  settingsRaw(line);
  const std::string rel(line.word(1, "a fixture path"));
  line.noMore(2);
  if (!safeRelativePath(rel))
    line.fail("fixture path " + shownWord(rel) +
              " must be relative to the scenario's folder, without '..'");
  // Relative to the scenario file's folder; for a bare name such as "s.scn" the parent is empty,
  // so the working folder is meant, as base "." below spells it.
  const std::filesystem::path full =
      std::filesystem::path(s.fileName).parent_path() / std::filesystem::path(rel);
  std::error_code ec;
  // The error_code form reports a failure instead of throwing; is_regular_file follows symbolic
  // links.
  if (!std::filesystem::is_regular_file(full, ec))
    line.fail("cannot read fixture " + shownWord(rel) + " (no file at " + full.string() + ")");
  // A symbolic link on the way can lead anywhere: what counts is where the file really is. A
  // scenario from someone else must not read the user's own files.
  std::filesystem::path base = std::filesystem::path(s.fileName).parent_path();
  if (base.empty()) base = ".";
  std::error_code folderError;
  const std::filesystem::path folder = std::filesystem::canonical(base, folderError);
  const std::filesystem::path real = std::filesystem::canonical(full, ec);
  // Both sides are canonical, with every link resolved, so comparing their components is
  // meaningful; a failure to resolve either one is refused.
  if (ec || folderError || !inside(real, folder))
    line.fail("fixture path " + shownWord(rel) +
              " leads outside the scenario's folder through a symbolic link");
  std::ifstream in(full, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) line.fail("cannot read fixture " + shownWord(rel));
  s.settingsBytes = bytes.str();
}

void SetupLines::file(const Line& line, Scenario& s) {
  // Not resolved against the host's files: it names a path on the simulated device.
  const std::string path(line.word(1, "a device path"));
  if (!safeDevicePath(path))
    line.fail("device path " + shownWord(path) + " must be absolute, without '..'");
  // A file at the settings path is the third settings source; a second such line is refused below
  // as a repeated file.
  if (path == kSettingsPath) {
    if (dictSettingsLine_) conflict(line, dictSettingsLine_);
    if (rawSettingsLine_) conflict(line, rawSettingsLine_);
    fileSettingsLine_ = line.number();
  }
  std::string text;
  // Words from 2 on are joined by single spaces: `file /a "x  y" z` gives "x  y z", and a line
  // with no words after the path gives empty text.
  for (size_t i = 2; i < line.size(); ++i) {
    if (i > 2) text += ' ';
    text += line[i].text;
  }
  auto [it, fresh] = fileLines_.emplace(path, line.number());
  if (!fresh)
    line.fail("file " + shownWord(path) + " given twice (first at line " +
              std::to_string(it->second) + ")");
  s.device.files[path] = std::move(text);
}

}  // namespace sim::scenario
