#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "host/trace.h"
#include "sim/scenario/parse/at_line.h"
#include "sim/scenario/parse/expect_line.h"
#include "sim/scenario/parse/line.h"
#include "sim/scenario/parse/setup_lines.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/settings_keys.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

// What the play of an unheld timeline needs: the text, and the variants its lines depend on.
struct Scenario::Unheld {
  std::shared_ptr<ScenarioText> text;
  VariantsLine variants;
};

namespace {

constexpr int64_t kDefaultTail_ns = int64_t{2} * 1'000'000'000;

// The image SpringBoard loads on a version: the one `$plugin` stands for.
std::string pluginImage(const std::string& version) {
  return runsIos9(version) ? "tactora9" : "tactora8";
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
      : fileName_(fileName),
        reading_(fileName_),
        variants_(std::move(variants)),
        variant_(std::move(variant)),
        mode_(mode),
        plugin_(variant_.empty() ? "" : pluginImage(variant_)),
        setup_(variants_) {
    s_.fileName = fileName;
    s_.variant = variant_;
  }
  // The line being read names this parser's copy of the file name.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The first `variants` line, found before the real parse: a prefix or `$plugin` on any line,
  // even one above it, depends on it. Lines that do not even split into words are skipped here;
  // the real parse refuses them at their place.
  VariantsLine scanVariants(ScenarioText& text) {
    text.rewind();
    std::string raw;
    while (text.next(raw)) {
      ++line_;
      const std::string_view words = withoutMark(raw);
      if (!mayNameVariants(words) || !validUtf8(words)) continue;
      try {
        const Line line(words, s_.fileName, line_, "$plugin");
        if (line.is(0, "variants")) {
          VariantsLine found{{}, line_};
          for (size_t i = 1; i < line.size(); ++i) found.versions.emplace_back(line[i].text);
          return found;
        }
      } catch (const ParseError&) {
        // Not words at all: skipped here, refused at its place by the real parse.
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
    found_ = nullptr;
    playInto_ = &out;
    while (!found_ && text.next(raw_)) feed(raw_);
    return found_ != nullptr;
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
    const std::string_view words = withoutMark(text);
    if (!validUtf8(words))
      failAt(line_, "the line is not UTF-8 text (raw bytes go in hex: settings-bytes)");
    reading_.read(words, line_, plugin_);
    if (!reading_.empty()) statement(reading_);
  }

  Scenario finish() {
    if (!booted_)
      failAt(std::max(line_, 1),
             "the set-up never ends: a scenario needs a 'boot' line before its timeline");
    if (mode_ == Mode::Hold)
      std::stable_sort(s_.timeline.begin(), s_.timeline.end(),
                       [](const Action& a, const Action& b) { return a.t_ns < b.t_ns; });
    if (s_.runUntil_ns && lastLine_ && *s_.runUntil_ns < s_.timelineEnd_ns)
      failAt(runLine_, "run " + host::formatSeconds(*s_.runUntil_ns) + " stops before line " +
                           std::to_string(lastLine_) + " at " +
                           host::formatSeconds(s_.timelineEnd_ns));
    return std::move(s_);
  }

  // A timeline line, kept, checked or handed out as the parse's mode says.
  void timelineAction(const Line& line, Action&& a) {
    if (mode_ == Mode::Play) {
      // Checked in order before the run; out of order now, the file changed since.
      if (a.t_ns < s_.timelineEnd_ns)
        line.fail(
            "the scenario file changed while it ran: this line is earlier than the one before");
      s_.timelineEnd_ns = a.t_ns;
      *playInto_ = std::move(a);
      found_ = playInto_;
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

  // Whether a line can be a `variants` line: its first word, unquoted, is `variants`. Checked
  // before the line is split, since the pre-scan passes over every line of the file.
  static bool mayNameVariants(std::string_view words) {
    constexpr std::string_view keyword = "variants";
    size_t i = 0;
    while (i < words.size() && isSpace(words[i])) ++i;
    words.remove_prefix(i);
    return words.substr(0, keyword.size()) == keyword &&
           (words.size() == keyword.size() || isSpace(words[keyword.size()]));
  }

  // The line without the byte-order mark some editors begin a UTF-8 file with: it is no part of
  // the first line's first word.
  std::string_view withoutMark(std::string_view line) const {
    if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    return line;
  }

  // A problem of the file rather than of the words of one line.
  [[noreturn]] void failAt(int line, const std::string& problem) const {
    throw ParseError(s_.fileName, line, problem);
  }

  // The version asked for must be one the file names, and a file that names versions runs on one.
  void checkVariant() {
    const auto& versions = variants_.versions;
    if (variant_.empty())
      failAt(variants_.line,
             "the scenario runs once per variant (" + joined(versions) + "): choose one");
    if (versions.empty())
      failAt(1, "the scenario has no 'variants' line: it cannot run on variant " +
                    shownWord(variant_));
    if (std::find(versions.begin(), versions.end(), variant_) == versions.end())
      failAt(variants_.line,
             "no variant " + shownWord(variant_) + " (variants: " + joined(versions) + ")");
    s_.device.info.systemVersion = variant_;
  }

  static std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
  }

  // `ios8 LINE` / `ios9 LINE`: the line holds on the variants of that SpringBoard only. Gives
  // whether the rest of the line is read on this variant.
  bool variantPrefix(Line& line) const {
    const bool ios9 = line[0].text == "ios9";
    const std::string prefix(line[0].text);
    if (variants_.versions.empty())
      line.fail(shownWord(prefix) +
                " marks a line of one variant: the scenario needs a 'variants' line naming them");
    if (line.size() == 1) line.fail(shownWord(prefix) + " needs a line after it");
    if (line.is(1, "ios8") || line.is(1, "ios9") || line.is(1, "variants"))
      line.fail(shownWord(prefix) + " cannot mark " + shownWord(line[1].text) +
                ": a line has one prefix, and the variants line holds on every variant");
    const auto& versions = variants_.versions;
    if (std::none_of(versions.begin(), versions.end(),
                     [&](const std::string& v) { return runsIos9(v) == ios9; }))
      line.fail("no variant runs " +
                std::string(ios9 ? "iOS 9 (9.0 and above)" : "iOS 8 (below 9.0)") + ", so this " +
                prefix + " line would never be read (variants: " + joined(versions) + ")");
    if (runsIos9(variant_) != ios9) return false;
    line.dropVariantPrefix(variant_);
    return true;
  }

  void statement(Line& line) {
    if (line.is(0, "ios8") || line.is(0, "ios9")) {
      if (!variantPrefix(line)) return;
    }
    const Word& first = line[0];
    if (first.quoted) line.fail("a line starts with a word, not with " + shownWord(first.text));
    const std::string_view w = first.text;
    if (w == "at" || w == "run" || w == "expect") {
      if (!booted_)
        line.fail(shownWord(w) +
                  " belongs to the timeline, after 'boot'; the set-up is still going on");
      if (w == "at") return timelineAction(line, readAtLine(line));
      if (w == "run") return runLine(line);
      return expectation(readExpectLine(line));
    }
    if (!SetupLines::starts(w))
      line.fail("unknown word " + shownWord(w) +
                " (set-up: device, setting, settings-binary, settings-bytes, settings-fixture, "
                "file, missing-symbol, class, url-scheme, no-package, variants, boot; then: at, "
                "run, expect; a line of one variant starts with ios8 or ios9)");
    if (booted_) {
      if (w == "boot")
        line.fail("boot given twice (first at line " + std::to_string(s_.bootLine) + ")");
      line.fail(shownWord(w) + " belongs to the set-up, before 'boot' (line " +
                std::to_string(s_.bootLine) + ")");
    }
    if (w != "boot") return setup_.read(line, s_);
    line.noMore(1);
    booted_ = true;
    s_.bootLine = line_;
  }

  void runLine(const Line& line) {
    if (runLine_) line.fail("run given twice (first at line " + std::to_string(runLine_) + ")");
    s_.runUntil_ns = line.time(1);
    line.noMore(2);
    runLine_ = line_;
    s_.runLine = line_;
  }

  const std::string fileName_;
  Line reading_;  // the line being read, its memory kept from line to line
  VariantsLine variants_;
  std::string variant_;
  Mode mode_;
  std::string plugin_;  // what `$plugin` stands for; empty without a variant
  SetupLines setup_;
  int skipThrough_ = 0;         // Play: the lines checked already, up to `boot`
  Action* playInto_ = nullptr;  // Play: where the line found goes
  Action* found_ = nullptr;     // Play: set once a line is found
  std::string raw_;             // Play: the line read last, its memory kept
  bool inOrder_ = true;         // Check: the timeline's lines came in time order
  int lastLine_ = 0;            // the last line of the sorted timeline; 0 while there is none
  Scenario s_;
  int line_ = 0;
  bool booted_ = false;
  int runLine_ = 0;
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
