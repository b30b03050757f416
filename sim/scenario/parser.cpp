#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sim/scenario/known_ops.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/settings_keys.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

// The versions of the first `variants` line and where it is.
struct VariantsLine {
  std::vector<std::string> versions;
  int line = 0;
};

// What the play of an unheld timeline needs: the text, and the variants its lines depend on.
struct Scenario::Unheld {
  std::shared_ptr<ScenarioText> text;
  VariantsLine variants;
};

namespace {

constexpr int64_t kDefaultTail_ns = int64_t{2} * 1'000'000'000;

struct Token {
  std::string text;
  bool quoted = false;  // any part was in double quotes: never a comment or a keyword
};

// A fixture path must stay inside the scenario's folder.
bool safeRelativePath(const std::string& p) {
  if (p.empty() || p.front() == '/') return false;
  std::filesystem::path path(p);
  if (path.is_absolute() || path.has_root_name()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

// Whether a real (canonical) path lies inside a real folder.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

bool safeDevicePath(const std::string& p) {
  if (p.size() < 2 || p.front() != '/') return false;
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return false;
  return true;
}

// The image SpringBoard loads on a version: the one `$plugin` stands for.
std::string pluginImage(const std::string& version) {
  return runsIos9(version) ? "tactora9" : "tactora8";
}

bool isVersion(const std::string& v) {
  if (v.empty() || v.front() == '.' || v.back() == '.' || v.find("..") != std::string::npos)
    return false;
  return std::all_of(v.begin(), v.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// What a parse does with the timeline's lines.
enum class Mode {
  Hold,   // keeps them in Scenario::timeline, sorted by time
  Check,  // checks them and lets them go, noting whether they are in time order
  Play,   // hands them out one at a time (lines up to `boot` are skipped, already checked)
};

class Parser {
 public:
  // `variants` is what the pre-scan found; `variant` the version this parse is for.
  Parser(const std::string& fileName, VariantsLine variants = {}, std::string variant = {},
         Mode mode = Mode::Hold)
      : variants_(std::move(variants)), variant_(std::move(variant)), mode_(mode) {
    s_.fileName = fileName;
    s_.variant = variant_;
  }

  // The first `variants` line, found before the real parse: a prefix or `$plugin` on any line,
  // even one above it, depends on it. Lines that do not even split into words are skipped here;
  // the real parse refuses them at their place.
  VariantsLine scanVariants(ScenarioText& text) {
    scanning_ = true;
    text.rewind();
    std::string line;
    while (text.next(line)) {
      ++line_;
      try {
        const std::string_view words = withoutMark(line);
        toks_ = validUtf8(words) ? tokenize(words) : std::vector<Token>{};
      } catch (const ParseError&) {
        toks_.clear();
      }
      if (is(0, "variants")) {
        VariantsLine found{{}, line_};
        for (size_t i = 1; i < toks_.size(); ++i) found.versions.push_back(toks_[i].text);
        return found;
      }
    }
    return {};
  }

  Scenario parse(ScenarioText& text) {
    start();
    text.rewind();
    std::string line;
    while (text.next(line)) feed(line);
    return finish();
  }

  // The play of a checked scenario: the lines after `boot` are read again as they are played.
  void startPlay(int bootLine) {
    start();
    skipThrough_ = bootLine;
    booted_ = true;
  }
  // Reads lines until one of the timeline's is found; false at the end of the text.
  bool nextAction(ScenarioText& text, Action& out) {
    std::string line;
    while (!pending_ && text.next(line)) feed(line);
    if (!pending_) return false;
    out = std::move(*pending_);
    pending_.reset();
    return true;
  }

  // Whether the timeline's lines came in time order (a Check parse).
  bool inOrder() const { return inOrder_; }

 private:
  void start() {
    if (!variants_.versions.empty() || !variant_.empty()) checkVariant();
  }

  void feed(std::string_view text) {
    ++line_;
    if (line_ <= skipThrough_) return;
    const std::string_view line = withoutMark(text);
    if (!validUtf8(line)) fail("the line is not UTF-8 text (raw bytes go in hex: settings-bytes)");
    toks_ = tokenize(line);
    if (!toks_.empty()) statement();
    prefixed_ = false;
  }

  Scenario finish() {
    if (!booted_) {
      line_ = std::max(line_, 1);
      fail("the set-up never ends: a scenario needs a 'boot' line before its timeline");
    }
    if (mode_ == Mode::Hold)
      std::stable_sort(s_.timeline.begin(), s_.timeline.end(),
                       [](const Action& a, const Action& b) { return a.t_ns < b.t_ns; });
    if (s_.runUntil_ns && lastLine_ && *s_.runUntil_ns < s_.timelineEnd_ns) {
      line_ = runLine_;
      fail("run " + host::formatSeconds(*s_.runUntil_ns) + " stops before line " +
           std::to_string(lastLine_) + " at " + host::formatSeconds(s_.timelineEnd_ns));
    }
    return std::move(s_);
  }

  // A timeline line, kept, checked or handed out as the parse's mode says.
  void timelineAction(Action&& a) {
    if (mode_ == Mode::Play) {
      // Checked in order before the run; out of order now, the file changed since.
      if (a.t_ns < s_.timelineEnd_ns)
        fail("the scenario file changed while it ran: this line is earlier than the one before");
      s_.timelineEnd_ns = a.t_ns;
      pending_ = std::move(a);
      return;
    }
    // The last line of the sorted timeline: the latest time, the last line of it in the file.
    if (lastLine_ && a.t_ns < s_.timelineEnd_ns) {
      inOrder_ = false;
    } else {
      s_.timelineEnd_ns = a.t_ns;
      lastLine_ = a.line;
    }
    if (mode_ == Mode::Hold) return s_.timeline.push_back(std::move(a));
    if ((a.kind == ActionKind::PaneSet || a.kind == ActionKind::FileSet) && !isSettingsKey(a.name))
      s_.unknownKeyWrites.push_back(std::move(a));
  }

  void expectation(TraceExpectation&& e) {
    if (mode_ != Mode::Play) s_.expectations.push_back(std::move(e));
  }

  // The line without the byte-order mark some editors begin a UTF-8 file with: it is no part of
  // the first line's first word.
  std::string_view withoutMark(std::string_view line) const {
    if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    return line;
  }

  [[noreturn]] void fail(const std::string& problem) const {
    // A line of one variant is read on that variant only: say which one refused it.
    throw ParseError(s_.fileName, line_, (prefixed_ ? "[" + variant_ + "] " : "") + problem);
  }

  // The version asked for must be one the file names, and a file that names versions runs on one.
  void checkVariant() {
    const auto& versions = variants_.versions;
    if (variant_.empty()) {
      line_ = variants_.line;
      fail("the scenario runs once per variant (" + joined(versions) + "): choose one");
    }
    if (versions.empty()) {
      line_ = 1;
      fail("the scenario has no 'variants' line: it cannot run on variant " + shownWord(variant_));
    }
    if (std::find(versions.begin(), versions.end(), variant_) == versions.end()) {
      line_ = variants_.line;
      fail("no variant " + shownWord(variant_) + " (variants: " + joined(versions) + ")");
    }
    s_.device.info.systemVersion = variant_;
  }

  static std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
  }

  // `$plugin` outside quotes: the variant's SpringBoard image. Any other `$NAME` is refused, so
  // that a misspelt token never becomes a literal word an expectation silently fails to match.
  void token(std::string_view line, size_t& i, std::string& text) const {
    size_t j = i + 1;
    while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_'))
      ++j;
    const std::string_view name = line.substr(i, j - i);
    if (name != "$plugin")
      fail("unknown token " + shownWord(name) +
           " (known: $plugin; quote the word to keep a '$' as it is)");
    if (scanning_) {
      text += name;
    } else if (variant_.empty()) {
      fail(
          "$plugin stands for the plug-in image of the variant being run: the scenario needs a "
          "'variants' line");
    } else {
      text += pluginImage(variant_);
    }
    i = j;
  }

  std::vector<Token> tokenize(std::string_view line) const {
    std::vector<Token> out;
    size_t i = 0;
    while (true) {
      while (i < line.size() && isSpace(line[i])) ++i;
      if (i >= line.size() || line[i] == '#') break;
      Token tok;
      while (i < line.size() && !isSpace(line[i])) {
        if (line[i] == '$' && i + 1 < line.size() &&
            std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
          token(line, i, tok.text);
          continue;
        }
        if (line[i] != '"') {
          tok.text += line[i++];
          continue;
        }
        tok.quoted = true;
        ++i;
        while (true) {
          if (i >= line.size()) fail("a quoted word is not closed: add the final '\"'");
          char c = line[i++];
          if (c == '"') break;
          if (c != '\\') {
            tok.text += c;
            continue;
          }
          if (i >= line.size()) fail("a quoted word is not closed: add the final '\"'");
          char e = line[i++];
          switch (e) {
            case '"':
            case '\\':
              tok.text += e;
              break;
            case 'n':
              tok.text += '\n';
              break;
            case 't':
              tok.text += '\t';
              break;
            default:
              fail("unknown escape " + shownWord(std::string("\\") + e) +
                   " in a quoted word (known: \\\" \\\\ \\n \\t)");
          }
        }
      }
      out.push_back(std::move(tok));
    }
    return out;
  }

  // Keyword tests never match a quoted word.
  bool is(size_t i, std::string_view word) const {
    return i < toks_.size() && !toks_[i].quoted && toks_[i].text == word;
  }
  const std::string& word(size_t i, const char* what) const {
    if (i >= toks_.size())
      fail("missing " + std::string(what) + " after " + shownWord(toks_.back().text));
    return toks_[i].text;
  }
  void noMore(size_t i) const {
    if (i < toks_.size())
      fail("unexpected " + shownWord(toks_[i].text) + " at the end of the line");
  }

  int64_t time(size_t i) const {
    const std::string& w = word(i, "a time");
    TimeParse t = parseTime(w);
    if (!t.ns) fail("bad time " + shownWord(w) + ": " + t.problem);
    return *t.ns;
  }

  host::PValue typedValue(size_t typeIndex) const {
    const std::string& type = word(typeIndex, "a type (bool, int, real or string)");
    if (type != "bool" && type != "int" && type != "real" && type != "string")
      fail("unknown type " + shownWord(type) + " (known: bool, int, real, string)");
    const std::string& v = word(typeIndex + 1, "a value");
    if (type == "bool") {
      if (v == "true" || v == "yes" || v == "1") return host::PValue(true);
      if (v == "false" || v == "no" || v == "0") return host::PValue(false);
      fail("bad bool " + shownWord(v) + " (true, false, yes, no, 1 or 0)");
    }
    if (type == "int") {
      auto n = parseInt(v);
      if (!n) fail("bad int " + shownWord(v) + " (a whole number within 64 bits)");
      return host::PValue(*n);
    }
    if (type == "real") {
      auto d = parseReal(v);
      if (!d) fail("bad real " + shownWord(v) + " (a finite decimal number such as 0.35 or 1e-3)");
      return host::PValue(*d);
    }
    return host::PValue(v);
  }

  std::string hexBytes(size_t from) const {
    std::string hex;
    for (size_t i = from; i < toks_.size(); ++i) hex += toks_[i].text;
    auto bytes = parseHex(hex);
    if (!bytes) fail("bad hex bytes " + shownWord(hex) + " (pairs of hex digits)");
    return *bytes;
  }

  // `ios8 LINE` / `ios9 LINE`: the line holds on the variants of that SpringBoard only. Gives
  // whether the rest of the line is read on this variant.
  bool variantPrefix() {
    const bool ios9 = toks_[0].text == "ios9";
    const std::string& prefix = toks_[0].text;
    if (variants_.versions.empty())
      fail(shownWord(prefix) +
           " marks a line of one variant: the scenario needs a 'variants' line naming them");
    if (toks_.size() == 1) fail(shownWord(prefix) + " needs a line after it");
    if (is(1, "ios8") || is(1, "ios9") || is(1, "variants"))
      fail(shownWord(prefix) + " cannot mark " + shownWord(toks_[1].text) +
           ": a line has one prefix, and the variants line holds on every variant");
    const auto& versions = variants_.versions;
    if (std::none_of(versions.begin(), versions.end(),
                     [&](const std::string& v) { return runsIos9(v) == ios9; }))
      fail("no variant runs " + std::string(ios9 ? "iOS 9 (9.0 and above)" : "iOS 8 (below 9.0)") +
           ", so this " + prefix + " line would never be read (variants: " + joined(versions) +
           ")");
    if (runsIos9(variant_) != ios9) return false;
    toks_.erase(toks_.begin());
    prefixed_ = true;
    return true;
  }

  void variantsLine() {
    if (variantsSeen_)
      fail("variants given twice (first at line " + std::to_string(variantsSeen_) + ")");
    variantsSeen_ = line_;
    if (toks_.size() < 2) fail("variants needs at least one version, such as 'variants 8.4 9.3.5'");
    std::map<std::string, int> seen;
    for (size_t i = 1; i < toks_.size(); ++i) {
      const std::string& v = toks_[i].text;
      if (!isVersion(v))
        fail("bad version " + shownWord(v) + " (digits and dots, such as 8.4 or 9.3.5)");
      if (!seen.emplace(v, int(i)).second) fail("variant " + shownWord(v) + " given twice");
    }
  }

  void statement() {
    prefixed_ = false;
    if (is(0, "ios8") || is(0, "ios9")) {
      if (!variantPrefix()) return;
    }
    const Token& first = toks_[0];
    if (first.quoted) fail("a line starts with a word, not with " + shownWord(first.text));
    const std::string& w = first.text;
    if (w == "at" || w == "run" || w == "expect") {
      if (!booted_)
        fail(shownWord(w) + " belongs to the timeline, after 'boot'; the set-up is still going on");
      if (w == "at") return timelineLine();
      if (w == "run") return runLine();
      return expectLine();
    }
    static const std::vector<std::string> kSetup = {
        "device",           "setting",    "settings-binary", "settings-bytes",
        "settings-fixture", "file",       "missing-symbol",  "class",
        "url-scheme",       "no-package", "variants",        "boot"};
    if (std::find(kSetup.begin(), kSetup.end(), w) == kSetup.end())
      fail("unknown word " + shownWord(w) +
           " (set-up: device, setting, settings-binary, settings-bytes, settings-fixture, file, "
           "missing-symbol, class, url-scheme, no-package, variants, boot; then: at, run, "
           "expect; a line of one variant starts with ios8 or ios9)");
    if (booted_) {
      if (w == "boot") fail("boot given twice (first at line " + std::to_string(s_.bootLine) + ")");
      fail(shownWord(w) + " belongs to the set-up, before 'boot' (line " +
           std::to_string(s_.bootLine) + ")");
    }
    if (w == "device") return deviceLine();
    if (w == "variants") return variantsLine();
    if (w == "setting") return settingLine();
    if (w == "settings-binary") {
      noMore(1);
      settingsDictionary();
      s_.settingsBinary = true;
      return;
    }
    if (w == "settings-bytes") {
      settingsRaw();
      s_.settingsBytes = hexBytes(1);
      return;
    }
    if (w == "settings-fixture") return fixtureLine();
    if (w == "file") return fileLine();
    if (w == "missing-symbol") {
      s_.device.missingSymbols.push_back(word(1, "a symbol name"));
      noMore(2);
      return;
    }
    if (w == "class") {
      s_.device.extraClasses.push_back(word(1, "a class name"));
      noMore(2);
      return;
    }
    if (w == "url-scheme") return urlSchemeLine();
    if (w == "no-package") {
      noMore(1);
      s_.installPackage = false;
      return;
    }
    noMore(1);  // boot
    booted_ = true;
    s_.bootLine = line_;
  }

  // The settings file comes from one source only: a dictionary, raw bytes, or a `file` line.
  void settingsDictionary() {
    if (rawSettingsLine_) conflict(rawSettingsLine_);
    if (fileSettingsLine_) conflict(fileSettingsLine_);
    if (!dictSettingsLine_) dictSettingsLine_ = line_;
  }
  void settingsRaw() {
    if (rawSettingsLine_) conflict(rawSettingsLine_);
    if (dictSettingsLine_) conflict(dictSettingsLine_);
    if (fileSettingsLine_) conflict(fileSettingsLine_);
    rawSettingsLine_ = line_;
  }
  [[noreturn]] void conflict(int other) const {
    fail("line " + std::to_string(other) + " already gives the settings file another way");
  }

  void deviceLine() {
    host::DeviceInfo& info = s_.device.info;
    for (size_t i = 1; i < toks_.size(); i += 2) {
      const std::string& key = toks_[i].text;
      if (toks_[i].quoted) fail("unexpected " + shownWord(key) + " in device line");
      const std::string& v = word(i + 1, "a value");
      auto pick = [&](std::initializer_list<const char*> options) {
        for (const char* o : options)
          if (v == o) return;
        std::string list;
        for (const char* o : options) list += (list.empty() ? "" : "|") + std::string(o);
        fail("bad " + key + " " + shownWord(v) + " (" + list + ")");
      };
      if (key == "version") {
        if (!variants_.versions.empty())
          fail("the version comes from the variants line (line " + std::to_string(variants_.line) +
               "): a device line of a scenario with variants gives none");
        info.systemVersion = v;
      } else if (key == "model") {
        info.model = v;
      } else if (key == "screen") {
        const size_t x = v.find('x');
        std::optional<double> w, h;
        if (x != std::string::npos) {
          w = parseReal(std::string_view(v).substr(0, x));
          h = parseReal(std::string_view(v).substr(x + 1));
        }
        if (!w || !h || *w <= 0 || *h <= 0)
          fail("bad screen " + shownWord(v) + " (WIDTHxHEIGHT in points, such as 375x667)");
        info.screenWidth = *w;
        info.screenHeight = *h;
      } else if (key == "idiom") {
        pick({"phone", "pad", "none"});
        info.idiom = v == "phone" ? std::optional<long>(0)
                     : v == "pad" ? std::optional<long>(1)
                                  : std::nullopt;
      } else if (key == "passcode") {
        pick({"on", "off"});
        s_.device.passcodeLocked = v == "on";
      } else if (key == "assistant") {
        pick({"on", "off", "unsupported"});
        s_.device.assistantSupported = v != "unsupported";
        s_.device.assistantEnabled = v == "on";
      } else if (key == "trigger") {
        pick({"on", "off"});
        s_.device.springBoardTrigger = v == "on";
      } else if (key == "airdrop") {
        pick({"on", "off"});
        s_.device.airDropActivity = v == "on";
      } else if (key == "seed") {
        uint64_t seed = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
        if (v.empty() || ec != std::errc() || p != v.data() + v.size())
          fail("bad seed " + shownWord(v) + " (a whole number from 0 to 18446744073709551615)");
        info.seed = seed;
      } else {
        fail("unknown device property " + shownWord(key) +
             " (version, model, screen, idiom, passcode, assistant, trigger, airdrop, seed)");
      }
    }
  }

  // A scheme as links spell it: a letter, then letters, digits, '+', '-' or '.'.
  void urlSchemeLine() {
    const std::string& scheme = word(1, "a link scheme");
    noMore(2);
    const bool ok =
        std::isalpha(static_cast<unsigned char>(scheme[0])) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!ok)
      fail("bad link scheme " + shownWord(scheme) +
           " (a letter, then letters, digits, '+', '-' or '.', without '://', such as tweetbot)");
    std::string folded = scheme;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    auto [it, fresh] = schemeLines_.emplace(folded, line_);
    if (!fresh)
      fail("url-scheme " + shownWord(scheme) + " given twice (first at line " +
           std::to_string(it->second) + ")");
    s_.device.urlSchemes.push_back(folded);
  }

  void settingLine() {
    settingsDictionary();
    const std::string& key = word(1, "a setting key");
    host::PValue value = typedValue(2);
    noMore(4);
    auto [it, fresh] = settingLines_.emplace(key, line_);
    if (!fresh)
      fail("setting " + shownWord(key) + " given twice (first at line " +
           std::to_string(it->second) + ")");
    s_.settings[key] = std::move(value);
  }

  void fixtureLine() {
    settingsRaw();
    const std::string& rel = word(1, "a fixture path");
    noMore(2);
    if (!safeRelativePath(rel))
      fail("fixture path " + shownWord(rel) +
           " must be relative to the scenario's folder, without '..'");
    const std::filesystem::path full =
        std::filesystem::path(s_.fileName).parent_path() / std::filesystem::path(rel);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec))
      fail("cannot read fixture " + shownWord(rel) + " (no file at " + full.string() + ")");
    // A symbolic link on the way can lead anywhere: what counts is where the file really is. A
    // scenario from someone else must not read the user's own files.
    std::filesystem::path base = std::filesystem::path(s_.fileName).parent_path();
    if (base.empty()) base = ".";
    std::error_code folderError;
    const std::filesystem::path folder = std::filesystem::canonical(base, folderError);
    const std::filesystem::path real = std::filesystem::canonical(full, ec);
    if (ec || folderError || !inside(real, folder))
      fail("fixture path " + shownWord(rel) +
           " leads outside the scenario's folder through a symbolic link");
    std::ifstream in(full, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) fail("cannot read fixture " + shownWord(rel));
    s_.settingsBytes = bytes.str();
  }

  void fileLine() {
    const std::string& path = word(1, "a device path");
    if (!safeDevicePath(path))
      fail("device path " + shownWord(path) + " must be absolute, without '..'");
    if (path == kSettingsPath) {
      if (dictSettingsLine_) conflict(dictSettingsLine_);
      if (rawSettingsLine_) conflict(rawSettingsLine_);
      fileSettingsLine_ = line_;
    }
    std::string text;
    for (size_t i = 2; i < toks_.size(); ++i) text += (i > 2 ? " " : "") + toks_[i].text;
    auto [it, fresh] = fileLines_.emplace(path, line_);
    if (!fresh)
      fail("file " + shownWord(path) + " given twice (first at line " + std::to_string(it->second) +
           ")");
    s_.device.files[path] = std::move(text);
  }

  void runLine() {
    if (runLine_) fail("run given twice (first at line " + std::to_string(runLine_) + ")");
    s_.runUntil_ns = time(1);
    noMore(2);
    runLine_ = line_;
    s_.runLine = line_;
  }

  void timelineLine() {
    Action a;
    a.line = line_;
    a.t_ns = time(1);
    const std::string& w = word(2, "an action");
    size_t next = 3;
    auto choose = [&](std::initializer_list<std::pair<const char*, ActionKind>> options) {
      const std::string& v = word(3, "a word");
      for (const auto& [name, kind] : options)
        if (is(3, name)) {
          a.kind = kind;
          next = 4;
          return;
        }
      std::string list;
      for (const auto& o : options) list += (list.empty() ? "" : ", ") + std::string(o.first);
      fail("bad " + w + " " + shownWord(v) + " (" + list + ")");
    };
    if (toks_[2].quoted) {
      fail("unknown action " + shownWord(w));
    } else if (w == "finger") {
      choose({{"down", ActionKind::FingerDown},
              {"up", ActionKind::FingerUp},
              {"held", ActionKind::FingerHeld}});
    } else if (w == "sensor") {
      a.kind = ActionKind::Sensor;
      const std::string& v = word(3, "a sensor code");
      auto code = parseInt(v);
      if (!code) fail("bad sensor code " + shownWord(v) + " (a whole number)");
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
      a.flag = true;
      if (is(3, "dark")) {
        a.flag = false;
        next = 4;
      }
    } else if (w == "control-center") {
      a.kind = ActionKind::ControlCenter;
    } else if (w == "app") {
      a.kind = ActionKind::AppState;
      a.name = word(3, "a bundle identifier");
      if (!is(4, "state")) fail("expected 'state N' after the bundle identifier");
      const std::string& v = word(5, "an app state");
      auto n = parseInt(v);
      if (!n || *n < 0 || *n > int64_t{UINT32_MAX})
        fail("bad app state " + shownWord(v) + " (a whole number from 0 to 4294967295)");
      a.number = *n;
      next = 6;
    } else if (w == "launch") {
      a.kind = ActionKind::Launch;
      a.name = word(3, "a bundle identifier");
      next = 4;
    } else if (w == "post") {
      a.kind = ActionKind::Post;
      a.name = word(3, "a notification name");
      next = 4;
    } else if (w == "pane" && is(3, "tap")) {
      a.kind = ActionKind::PaneTap;
      a.name = word(4, "a row name");
      next = 5;
    } else if (w == "pane") {
      if (!is(3, "set")) fail("expected 'pane set KEY TYPE VALUE' or 'pane tap NAME'");
      a.kind = ActionKind::PaneSet;
      a.name = word(4, "a setting key");
      a.value = typedValue(5);
      a.notification = kSettingsChanged;
      next = 7;
      if (is(7, "silent")) {
        a.notification.clear();
        next = 8;
      } else if (is(7, "notify")) {
        a.notification = word(8, "a notification name");
        next = 9;
      }
    } else if (w == "alert") {
      if (!is(3, "dismiss")) fail("expected 'alert dismiss N'");
      a.kind = ActionKind::AlertDismiss;
      const std::string& v = word(4, "a button index");
      auto n = parseInt(v);
      if (!n || !allDigits(v)) fail("bad button index " + shownWord(v) + " (0, 1, ...)");
      a.number = *n;
      next = 5;
    } else if (w == "sheet") {
      if (!is(3, "dismiss")) fail("expected 'sheet dismiss'");
      a.kind = ActionKind::SheetDismiss;
      next = 4;
    } else if (w == "file") {
      if (is(3, "set")) {
        a.kind = ActionKind::FileSet;
        a.name = word(4, "a setting key");
        a.value = typedValue(5);
        next = 7;
        if (is(7, "notify")) {
          a.flag = true;
          next = 8;
        }
      } else if (is(3, "delete")) {
        a.kind = ActionKind::FileDelete;
        next = 4;
      } else if (is(3, "bytes")) {
        a.kind = ActionKind::FileBytes;
        a.bytes = hexBytes(4);
        next = toks_.size();
      } else {
        fail("expected 'file set', 'file delete' or 'file bytes' in the timeline");
      }
    } else if (w == "expect") {
      if (!is(3, "state"))
        fail("only 'expect state' is checked at an instant; write trace expectations without 'at'");
      a.kind = ActionKind::ExpectState;
      for (size_t i = 4; i < toks_.size(); ++i) {
        const std::string& kv = toks_[i].text;
        const size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
          fail("bad state check " + shownWord(kv) + " (KEY=VALUE, such as screenOn=true)");
        // Refused before the run, as an op nothing records is, naming the keys it could be.
        if (auto problem = unknownStateKey(kv.substr(0, eq))) fail(*problem);
        a.state.push_back({kv.substr(0, eq), kv.substr(eq + 1)});
      }
      if (a.state.empty()) fail("expect state needs at least one KEY=VALUE");
      next = toks_.size();
    } else {
      fail("unknown action " + shownWord(w) +
           " (finger, sensor, home, lock, screen, match, message, control-center, app, launch, "
           "post, pane, alert, sheet, file, expect)");
    }
    noMore(next);
    timelineAction(std::move(a));
  }

  void expectLine() {
    TraceExpectation e;
    e.line = line_;
    size_t i = 1;
    if (is(1, "sequence")) {
      e.kind = ExpectKind::Sequence;
      for (size_t k = 2; k < toks_.size(); ++k) e.sequence.push_back(toks_[k].text);
      if (e.sequence.empty()) fail("expect sequence needs at least one op");
      return expectation(std::move(e));
    }
    if (is(1, "state"))
      fail("expect state is checked at an instant: write 'at T expect state ...'");
    if (is(1, "no")) {
      e.kind = ExpectKind::Absent;
      i = 2;
    } else if (is(1, "count")) {
      e.kind = ExpectKind::Count;
      const std::string& v = word(2, "a count");
      auto n = parseInt(v);
      if (!n || *n < 0 || !allDigits(v)) fail("bad count " + shownWord(v) + " (a whole number)");
      e.count = *n;
      i = 3;
    }
    if (!is(i, "op"))
      fail("expected " +
           std::string(i == 1 ? "'op', 'no op', 'count N op' or 'sequence'" : "'op'") + " after " +
           shownWord(toks_[i - 1].text));
    e.op = word(i + 1, "an op name");
    for (i += 2; i < toks_.size(); ++i) {
      const Token& t = toks_[i];
      RecordFilter& f = e.filter;
      if (is(i, "at") || is(i, "from") || is(i, "to")) {
        if (f.at_ns || (t.text == "at" && (f.from_ns || f.to_ns)) ||
            (t.text == "from" && f.from_ns) || (t.text == "to" && f.to_ns))
          fail("conflicting times: give 'at T' or 'from T1 to T2' once");
        const int64_t v = time(i + 1);
        (t.text == "at" ? f.at_ns : t.text == "from" ? f.from_ns : f.to_ns) = v;
        ++i;
      } else if (is(i, "proc") || is(i, "by")) {
        auto& slot = t.text == "proc" ? f.proc : f.by;
        if (slot) fail(t.text + " given twice");
        slot = word(i + 1, t.text == "proc" ? "a process name" : "an image name");
        ++i;
      } else if (const size_t eq = t.text.find('='); eq != std::string::npos && eq > 0) {
        f.args.push_back({t.text.substr(0, eq), t.text.substr(eq + 1)});
      } else {
        fail("unexpected " + shownWord(t.text) +
             " (at T, from T1, to T2, proc P, by B or ARG=VALUE)");
      }
    }
    if (e.filter.from_ns && e.filter.to_ns && *e.filter.from_ns > *e.filter.to_ns)
      fail("from " + host::formatSeconds(*e.filter.from_ns) + " is after to " +
           host::formatSeconds(*e.filter.to_ns));
    expectation(std::move(e));
  }

  VariantsLine variants_;
  std::string variant_;
  Mode mode_;
  int skipThrough_ = 0;            // Play: the lines checked already, up to `boot`
  std::optional<Action> pending_;  // Play: the line found, not yet handed out
  bool inOrder_ = true;            // Check: the timeline's lines came in time order
  int lastLine_ = 0;               // the last line of the sorted timeline; 0 while there is none
  bool scanning_ = false;          // looking for the variants line only
  bool prefixed_ = false;          // the current line is one variant's
  int variantsSeen_ = 0;
  Scenario s_;
  int line_ = 0;
  std::vector<Token> toks_;
  bool booted_ = false;
  int runLine_ = 0;
  int dictSettingsLine_ = 0;
  int rawSettingsLine_ = 0;
  int fileSettingsLine_ = 0;
  std::map<std::string, int> settingLines_;
  std::map<std::string, int> fileLines_;
  std::map<std::string, int> schemeLines_;
};

}  // namespace

ParseError::ParseError(std::string file, int line, std::string problem)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + problem),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)) {}

Scenario parseScenario(std::string_view text, const std::string& fileName,
                       const std::string& variant) {
  const auto source = textView(text);
  return Parser(fileName, Parser(fileName).scanVariants(*source), variant).parse(*source);
}

std::vector<Scenario> parseScenarios(std::string_view text, const std::string& fileName) {
  const auto source = textView(text);
  const VariantsLine variants = Parser(fileName).scanVariants(*source);
  std::vector<Scenario> out;
  if (variants.versions.empty()) {
    out.push_back(Parser(fileName).parse(*source));
    return out;
  }
  for (const auto& version : variants.versions)
    out.push_back(Parser(fileName, variants, version).parse(*source));
  return out;
}

std::vector<std::string> scenarioVariants(std::string_view text) {
  return scenarioVariants(*textView(text));
}

std::vector<std::string> scenarioVariants(ScenarioText& text) {
  return Parser("").scanVariants(text).versions;
}

namespace {

Scenario readChecked(const std::shared_ptr<ScenarioText>& text, const std::string& fileName,
                     const VariantsLine& variants, const std::string& variant, Hold hold) {
  if (hold == Hold::Always) return Parser(fileName, variants, variant).parse(*text);
  Parser check(fileName, variants, variant, Mode::Check);
  Scenario s = check.parse(*text);
  // Out of order, the lines must be sorted before they are played: held, as parseScenario
  // holds them. A timeline written in order, as long ones are, is played as it is read.
  if (!check.inOrder()) return Parser(fileName, variants, variant, Mode::Hold).parse(*text);
  s.unheld = std::make_shared<const Scenario::Unheld>(Scenario::Unheld{text, variants});
  return s;
}

}  // namespace

Scenario readScenario(const std::shared_ptr<ScenarioText>& text, const std::string& fileName,
                      const std::string& variant, Hold hold) {
  return readChecked(text, fileName, Parser(fileName).scanVariants(*text), variant, hold);
}

std::vector<Scenario> readScenarios(const std::shared_ptr<ScenarioText>& text,
                                    const std::string& fileName, Hold hold) {
  const VariantsLine variants = Parser(fileName).scanVariants(*text);
  std::vector<Scenario> out;
  if (variants.versions.empty()) {
    out.push_back(readChecked(text, fileName, variants, {}, hold));
    return out;
  }
  for (const auto& version : variants.versions)
    out.push_back(readChecked(text, fileName, variants, version, hold));
  return out;
}

struct TimelineReader::Play {
  explicit Play(const Scenario& s) : parser(s.fileName, s.unheld->variants, s.variant, Mode::Play) {
    parser.startPlay(s.bootLine);
    s.unheld->text->rewind();
  }
  Parser parser;
};

TimelineReader::TimelineReader(const Scenario& s) : s_(s) {
  if (s_.unheld) play_ = std::make_unique<Play>(s_);
}

TimelineReader::~TimelineReader() = default;

const Action* TimelineReader::next() {
  if (!play_) return index_ < s_.timeline.size() ? &s_.timeline[index_++] : nullptr;
  return play_->parser.nextAction(*s_.unheld->text, current_) ? &current_ : nullptr;
}

std::optional<std::string> Scenario::settingsFile() const {
  if (settingsBytes) return settingsBytes;
  if (settings.empty() && !settingsBinary) return std::nullopt;
  const host::PValue dict(settings);
  return settingsBinary ? host::toBinaryPlist(dict) : host::toXmlPlist(dict);
}

int64_t Scenario::end_ns() const {
  if (runUntil_ns) return *runUntil_ns;
  return (timeline.empty() ? timelineEnd_ns : timeline.back().t_ns) + kDefaultTail_ns;
}

}  // namespace sim::scenario
