// The served phone's session on virtual time: inputs as pages send them, what is refused, and a
// recording that replays to the session's own trace, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/serve/session.h"
#include "package/package.h"
#include "sim/scenario/runner.h"

namespace {

constexpr int64_t kMs = 1'000'000;

const sim::Package& package() {
  static const sim::Package p = tactora::installablePackage();
  return p;
}

serve::Session sessionOf(const std::string& setup) {
  return serve::Session(sim::scenario::parseScenario(setup, "setup.scn"), package());
}

host::Json stateOf(serve::Session& s) { return host::Json::parse(s.stateJson()); }

struct Step {
  int64_t t_ms;
  std::string body;  // empty: only a tick of the clock
};

void play(serve::Session& s, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.body.empty()) {
      s.advanceTo(step.t_ms * kMs);
      continue;
    }
    const serve::Answer a = s.input(step.body, step.t_ms * kMs);
    ASSERT_EQ(a.status, 200) << step.body << ": " << a.body;
  }
}

const std::string kDown = R"({"input":"finger","down":true})";
const std::string kUp = R"({"input":"finger","down":false})";

// A saved session is a scenario whose replay gives the session's trace, whatever the set-up and
// however the clock was ticked between inputs.
TEST(ServeSession, RecordingReplaysToTheSameTrace) {
  const std::vector<std::pair<std::string, std::string>> setups = {
      {"a fresh phone", "boot\n"},
      {"iOS 8 with a passcode, files and lines of its own",
       "device version 8.4 passcode on airdrop off\n"
       "setting quickunlock bool true\n"
       "file /etc/motd \"two\\nlines\"\n"
       "url-scheme cydia\n"
       "class SBExtraThing\n"
       "boot\n"
       "at 0.05 launch com.apple.mobilesafari\n"
       "at 9 screen off\n"
       "expect op device.started\n"},
  };
  const std::vector<Step> steps = {
      {100, R"({"input":"launch","app":"com.apple.mobilenotes"})"},
      {333, ""},
      {500, kDown},
      {587, kUp},
      {901, ""},
      {1200, R"({"input":"setting","key":"doubletap.slider","value":0.4})"},
      {1500, kDown},
      {1580, kUp},
      {1700, kDown},
      {1790, kUp},
      {2500, kDown},
      {3300, kUp},
      {4000, R"({"input":"home","down":true})"},
      {4100, R"({"input":"home","down":false})"},
      {5000, R"({"input":"lock","down":true})"},
      {5000, R"({"input":"lock","down":false})"},
      {6000, R"({"input":"message"})"},
      {6500, kDown},
      {6900, ""},
      {7000, kUp},
      {8000, R"({"input":"setting","key":"tactora.double","value":1})"},
      {9500, ""},
  };
  for (const auto& [what, setup] : setups) {
    SCOPED_TRACE(what);
    serve::Session s = sessionOf(setup);
    play(s, steps);
    const std::string recording = s.recording();
    const auto replay = sim::scenario::runScenarioText(recording, package(), "session.scn");
    ASSERT_EQ(replay.exitStatus, 0) << replay.error << "\n" << recording;
    EXPECT_EQ(replay.traceJsonLines(), s.traceJsonLines()) << recording;
  }
}

// Inputs are stamped with the time they are taken; one stamped before the phone's time (a slower
// page) is taken at the phone's time, so the recording never goes back.
TEST(ServeSession, AnInputStampedEarlierIsTakenNow) {
  serve::Session s = sessionOf("boot\n");
  play(s, {{2000, kDown}, {1500, kUp}});
  const auto& played = s.run().played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1].t_ns, 2000 * kMs);
  const auto replay = sim::scenario::runScenarioText(s.recording(), package(), "session.scn");
  EXPECT_EQ(replay.traceJsonLines(), s.traceJsonLines());
}

// What the page reads: the screen follows the gestures, and the pane's rows show what was set.
TEST(ServeSession, StateShowsWhatTactoraDid) {
  serve::Session s = sessionOf("boot\n");
  play(s, {{100, R"({"input":"launch","app":"com.apple.mobilesafari"})"},
           {500, kDown},
           {580, kUp},
           {1000, ""}});
  host::Json st = stateOf(s);
  EXPECT_EQ(st["device"]["foregroundApp"], "");
  ASSERT_FALSE(st["gestures"].empty());
  EXPECT_EQ(st["gestures"].back(), "0.78 single tap: home");
  EXPECT_GE(st["vibrations"].get<int>(), 1);

  play(s, {{1500, R"({"input":"setting","key":"tactora.double","value":1})"},
           {2000, kDown},
           {2050, kUp},
           {2100, kDown},
           {2150, kUp},
           {2500, ""}});
  st = stateOf(s);
  EXPECT_TRUE(st["device"]["appSwitcher"]);
  EXPECT_EQ(st["gestures"].back(), "2.15 double tap: app switcher");
  bool shown = false;
  for (const auto& row : st["settings"])
    if (row.value("key", "") == "tactora.double") shown = row["value"] == 1;
  EXPECT_TRUE(shown) << st["settings"].dump();
}

// Screen off with quick unlock on: the window holds a power assertion and counts down.
TEST(ServeSession, QuickUnlockWindowShowsWhileOpen) {
  serve::Session s = sessionOf("setting quickunlock bool true\nboot\n");
  play(s, {{1000, R"({"input":"lock","down":true})"},
           {1000, R"({"input":"lock","down":false})"},
           {3000, ""}});
  const host::Json st = stateOf(s);
  EXPECT_FALSE(st["device"]["screenOn"]);
  EXPECT_GE(st["device"]["powerAssertions"].get<int>(), 1);
  ASSERT_TRUE(st["quickUnlockLeft"].is_number()) << st.dump();
  EXPECT_DOUBLE_EQ(st["quickUnlockLeft"].get<double>(), 7200.0 - 2.0);
}

// A bad request is answered with its reason and changes nothing: no line, no record.
TEST(ServeSession, BadRequestsChangeNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"input\":", "not JSON"},
      {"[1,2]", "must be a JSON object"},
      {"{}", "must be a JSON object"},
      {R"({"input":"shake"})", "unknown input 'shake'"},
      {R"({"input":7})", "must be a JSON object"},
      {R"({"input":"finger"})", "needs 'down'"},
      {R"({"input":"finger","down":"yes"})", "'down' must be true or false"},
      {R"({"input":"finger","down":true,"path":"/etc/passwd"})", "takes no field 'path'"},
      {R"({"input":"launch","app":"../../etc"})", "bundle identifier"},
      {R"({"input":"launch","app":""})", "bundle identifier"},
      {R"({"input":"setting","key":"nope","value":1})", "no row for the key 'nope'"},
      {R"({"input":"setting","key":"vibrate","value":1})", "true or false"},
      {R"({"input":"setting","key":"doubletap.slider","value":3})", "goes from 0.1 to 0.5"},
      {R"({"input":"setting","key":"doubletap.slider","value":"0.3"})", "takes a number"},
      {R"({"input":"setting","key":"tactora.double","value":9})", "takes one of"},
      {R"({"input":"setting","key":"tactora.double","value":1.5})", "takes one of"},
  };
  serve::Session s = sessionOf("boot\n");
  play(s, {{100, kDown}});
  const size_t records = s.run().device().world().trace().records().size();
  const std::string settings = stateOf(s)["settings"].dump();
  for (const auto& [body, reason] : cases) {
    SCOPED_TRACE(body);
    const serve::Answer a = s.input(body, 200 * kMs);
    EXPECT_EQ(a.status, 400);
    EXPECT_NE(host::Json::parse(a.body).value("error", "").find(reason), std::string::npos)
        << a.body;
  }
  EXPECT_EQ(s.run().played().size(), 1u);
  EXPECT_EQ(s.run().device().world().trace().records().size(), records);
  EXPECT_EQ(stateOf(s)["settings"].dump(), settings);
}

// Without the package there is no pane: the page offers no settings and refuses them.
TEST(ServeSession, NoPaneNoSettings) {
  serve::Session s = sessionOf("no-package\nboot\n");
  const host::Json st = stateOf(s);
  EXPECT_FALSE(st["pane"]);
  EXPECT_TRUE(st["settings"].empty());
  EXPECT_EQ(s.input(R"({"input":"setting","key":"vibrate","value":true})", kMs).status, 400);
}

// The timeline picture of the last seconds has the lanes of --timeline.
TEST(ServeSession, TimelineShowsTheLastSeconds) {
  serve::Session s = sessionOf("boot\n");
  play(s, {{500, kDown}, {580, kUp}, {12000, kDown}, {12080, kUp}, {13000, ""}});
  const std::string svg = s.timelineSvg(5);
  EXPECT_NE(svg.find("data-lane=\"gestures\""), std::string::npos);
  EXPECT_EQ(svg.find("data-t=\"0.5\""), std::string::npos);
  EXPECT_NE(svg.find("data-t=\"12.0\""), std::string::npos);
}

}  // namespace

namespace {

// The recording starts from the whole set-up: what the trace does not show (files, classes, link
// schemes, missing symbols, AirDrop) is kept too, and the version a session was started on.
TEST(ServeSession, RecordingKeepsTheSetUp) {
  const std::string setup =
      "variants 8.4 9.3.5\n"
      "device passcode on airdrop off screen 414x736 seed 9\n"
      "file /etc/motd \"a \\\"b\\\"\\nc\"\n"
      "file /etc/empty\n"
      "missing-symbol FigVibratorInitialize\n"
      "class SBExtraThing\n"
      "url-scheme tweetbot\n"
      "setting tactora.double int 1\n"
      "boot\n";
  for (const std::string variant : {"", "9.3.5"}) {
    SCOPED_TRACE(variant);
    serve::Session s(serve::setupScenario(setup, "setup.scn", variant), package());
    const auto back = sim::scenario::parseScenario(s.recording(), "session.scn");
    const sim::DeviceConfig& b = back.device;
    EXPECT_EQ(b.info.systemVersion, variant.empty() ? "8.4" : variant);
    EXPECT_EQ(b.info.seed, 9u);
    EXPECT_EQ(b.info.screenWidth, 414);
    EXPECT_TRUE(b.passcodeLocked);
    EXPECT_FALSE(b.airDropActivity);
    EXPECT_EQ(b.files, (std::map<std::string, std::string>{{"/etc/empty", ""},
                                                           {"/etc/motd", "a \"b\"\nc"}}));
    EXPECT_EQ(b.missingSymbols, std::vector<std::string>{"FigVibratorInitialize"});
    EXPECT_EQ(b.extraClasses, std::vector<std::string>{"SBExtraThing"});
    EXPECT_EQ(b.urlSchemes, std::vector<std::string>{"tweetbot"});
    EXPECT_EQ(back.settingsFile(), sim::scenario::parseScenario(setup, "s", "8.4").settingsFile());
  }
  // A file without variants takes the version it is asked for.
  EXPECT_EQ(serve::setupScenario("", "-", "8.4").device.info.systemVersion, "8.4");
  EXPECT_THROW(serve::setupScenario(setup, "setup.scn", "7.0"), sim::scenario::ParseError);
}

}  // namespace
