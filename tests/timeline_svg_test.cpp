// The timeline picture and the Trace Event file of a run, read back as a reader's tools would:
// each touch, timer, gesture and SpringBoard reaction must be there, at its time, in its lane.
#include "sim/report/timeline_svg.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "package/package.h"
#include "sim/report/chrome_trace.h"
#include "sim/report/run_report.h"
#include "sim/scenario/runner.h"

namespace {

using sim::report::Timeline;

// A tap, a double tap that opens reachability, a hold that shows the app switcher, a tap cut
// short by a hold (the lock press), and a physical home press.
constexpr const char* kScenario = R"(device version 9.3.5 model iPhone7,2
boot
at 1 launch com.apple.mobilesafari
at 2 finger down
at 2.1 finger up
at 3 finger down
at 3.1 finger up
at 3.2 finger down
at 3.3 finger up
at 4 finger down
at 5 finger up
at 6 finger down
at 6.1 finger up
at 6.2 finger down
at 7 finger up
at 8 lock press
at 8.5 home press
run 10
)";

Timeline timelineOf(const std::string& text, const sim::report::Window& window = {}) {
  const auto scenario = sim::scenario::parseScenario(text, "t.scn");
  const auto result = sim::scenario::runScenario(scenario, tactora::installablePackage());
  EXPECT_EQ(result.exitStatus, 0) << result.error;
  return sim::report::buildTimeline(sim::report::reportInput(scenario, result), window);
}

struct Svg {
  pugi::xml_document doc;
  explicit Svg(const std::string& text) {
    const auto ok = doc.load_string(text.c_str());
    EXPECT_TRUE(ok) << ok.description() << " at " << ok.offset;
  }
  // The drawn items of a lane and kind.
  std::vector<pugi::xml_node> items(const std::string& lane, const std::string& kind) const {
    std::vector<pugi::xml_node> out;
    for (const auto& x :
         doc.select_nodes(("//*[@data-lane='" + lane + "'][@data-kind='" + kind + "']").c_str()))
      out.push_back(x.node());
    return out;
  }
  // The one item of a lane and kind at time t, or an empty node.
  pugi::xml_node at(const std::string& lane, const std::string& kind, const std::string& t) const {
    pugi::xml_node found;
    for (const auto& n : items(lane, kind))
      if (std::string(n.attribute("data-t").value()) == t) {
        EXPECT_FALSE(found) << "two " << kind << " items at " << t << " in " << lane;
        found = n;
      }
    return found;
  }
};

TEST(TimelineSvg, ShowsTouchesTimersGesturesAndReactionsInTheirLanes) {
  const Svg svg(sim::report::renderTimelineSvg(timelineOf(kScenario)));
  ASSERT_STREQ(svg.doc.document_element().name(), "svg");

  // Every touch, from its down to its up.
  const std::vector<std::pair<std::string, std::string>> touches = {{"2.0", "2.1"}, {"3.0", "3.1"},
                                                                    {"3.2", "3.3"}, {"4.0", "5.0"},
                                                                    {"6.0", "6.1"}, {"6.2", "7.0"}};
  EXPECT_EQ(svg.items("sensor", "touch").size(), touches.size());
  for (const auto& [down, up] : touches) {
    const auto n = svg.at("sensor", "touch", down);
    ASSERT_TRUE(n) << "no touch at " << down;
    EXPECT_STREQ(n.attribute("data-end").value(), up.c_str());
    EXPECT_STREQ(n.attribute("data-shape").value(), "bar");
  }

  // Timers, each with its end: the first tap's window fires, the second touch cuts the next.
  const std::string tap = "timer:tactora9:tapTimerFired:", hold = "timer:tactora9:holdTimerFired:";
  struct T {
    std::string lane, t, end, state;
  };
  for (const T& e : {T{tap, "2.1", "2.3", "fired"}, T{tap, "3.1", "3.2", "cancelled"},
                     T{tap, "6.1", "6.2", "cancelled"}, T{hold, "4.0", "4.43", "fired"},
                     T{hold, "3.2", "3.3", "cancelled"}, T{hold, "6.2", "6.63", "fired"}}) {
    const auto n = svg.at(e.lane, "timer", e.t);
    ASSERT_TRUE(n) << e.lane << " at " << e.t;
    EXPECT_STREQ(n.attribute("data-end").value(), e.end.c_str()) << e.lane << " at " << e.t;
    EXPECT_STREQ(n.attribute("data-state").value(), e.state.c_str()) << e.lane << " at " << e.t;
  }
  // The physical press's veto, a delayed perform, has a lane of its own.
  EXPECT_TRUE(svg.at("timer:tactora9:clearBoolean", "timer", "8.5"));

  // Gestures, with the action each ran; the physical press is none.
  const std::vector<std::pair<std::string, std::string>> gestures = {
      {"2.3", "tap → home"},
      {"3.3", "double tap → reachability"},
      {"4.43", "hold → app switcher"},
      {"6.63", "tap + hold → lock"}};
  EXPECT_EQ(svg.items("gestures", "gesture").size(), gestures.size());
  for (const auto& [t, label] : gestures) {
    const auto n = svg.at("gestures", "gesture", t);
    ASSERT_TRUE(n) << "no gesture at " << t;
    EXPECT_STREQ(n.attribute("data-label").value(), label.c_str());
  }

  // SpringBoard's reactions at the same instants.
  EXPECT_STREQ(svg.at("sb:buttons", "reaction", "2.3").attribute("data-label").value(),
               "home: home");
  EXPECT_TRUE(svg.at("sb:reachability", "reachability", "3.3"));
  EXPECT_TRUE(svg.at("sb:appSwitcher", "appSwitcher", "4.43"));
  EXPECT_STREQ(svg.at("sb:screen", "screenOff", "6.63").attribute("data-end").value(), "8.0");
  EXPECT_STREQ(svg.at("sb:buttons", "reaction", "8.0").attribute("data-label").value(),
               "lock: wake");
  EXPECT_TRUE(svg.at("sb:lock", "locked", "6.63"));
  EXPECT_TRUE(svg.at("sb:foreground", "foreground", "1.0"));
  EXPECT_TRUE(svg.at("inputs", "input", "8.5"));

  // Every drawn item carries its records as a tooltip.
  const auto all = svg.doc.select_nodes("//*[@data-kind]");
  ASSERT_GT(all.size(), 30u);
  for (const auto& x : all) EXPECT_FALSE(std::string(x.node().child_value("title")).empty());
}

TEST(TimelineSvg, AWindowKeepsOnlyWhatShowsInIt) {
  const Timeline tl = timelineOf(kScenario, {.from_ns = 3000000000, .to_ns = 4000000000});
  const Svg svg(sim::report::renderTimelineSvg(tl));
  EXPECT_STREQ(svg.doc.document_element().attribute("data-from").value(), "3.0");
  EXPECT_FALSE(svg.at("gestures", "gesture", "2.3"));
  EXPECT_TRUE(svg.at("gestures", "gesture", "3.3"));
  EXPECT_FALSE(svg.at("gestures", "gesture", "4.43"));
  // A bar that reaches into the window stays, with its real times.
  const auto n = svg.at("sensor", "touch", "4.0");
  ASSERT_TRUE(n);
  EXPECT_STREQ(n.attribute("data-end").value(), "5.0");
  for (const auto& x : svg.doc.select_nodes("//*[@data-kind]")) {
    const double t = x.node().attribute("data-t").as_double();
    const double end = x.node().attribute("data-end").as_double();
    EXPECT_TRUE(t <= 4.0 && end >= 3.0) << x.node().attribute("data-label").value() << " " << t;
  }
}

// An hour of touches stays a picture of bounded size, with every touch in it.
TEST(TimelineSvg, AnHourStaysBounded) {
  std::string text = "device version 9.3.5\nboot\n";
  for (int s = 1; s < 3600; s += 10)
    text += "at " + std::to_string(s) + " finger down\nat " + std::to_string(s) + ".1 finger up\n";
  const Svg svg(sim::report::renderTimelineSvg(timelineOf(text)));
  EXPECT_LE(svg.doc.document_element().attribute("width").as_double(), 6300);
  EXPECT_EQ(svg.items("sensor", "touch").size(), 360u);
  // Labels are thinned so that they never overlap: far fewer than the touches.
  size_t labels = 0;
  for (const auto& n : svg.items("sensor", "touch")) labels += bool(n.child("text"));
  EXPECT_LT(labels, 100u);
}

TEST(ChromeTrace, HasProcessesThreadsAndEventsInMicroseconds) {
  const auto doc = nlohmann::json::parse(sim::report::renderChromeTrace(timelineOf(kScenario)));
  const auto& events = doc.at("traceEvents");
  std::map<int, std::string> processes;
  std::map<std::pair<int, int>, std::string> threads;
  for (const auto& e : events) {
    if (e.at("ph") != "M") continue;
    if (e.at("name") == "process_name") processes[e.at("pid")] = e.at("args").at("name");
    if (e.at("name") == "thread_name")
      threads[{e.at("pid"), e.at("tid")}] = e.at("args").at("name");
  }
  auto find = [&](const std::string& lane, const std::string& cat, const std::string& ph,
                  double ts) {
    for (const auto& e : events)
      if (e.at("ph") == ph && e.value("cat", "") == cat && e.at("args").value("lane", "") == lane &&
          std::abs(e.at("ts").get<double>() - ts) < 1e-6) {
        EXPECT_EQ(processes.count(e.at("pid")), 1u);
        EXPECT_EQ(threads.count({e.at("pid"), e.at("tid")}), 1u);
        return e;
      }
    ADD_FAILURE() << "no " << ph << " event in " << lane << " at " << ts;
    return nlohmann::json();
  };
  EXPECT_EQ(find("sensor", "touch", "X", 4e6).value("dur", 0.0), 1e6);
  const auto tap = find("timer:tactora9:tapTimerFired:", "timer", "X", 3.1e6);
  EXPECT_DOUBLE_EQ(tap.value("dur", 0.0), 1e5);
  EXPECT_EQ(tap.at("args").at("state"), "cancelled");
  EXPECT_EQ(find("gestures", "gesture", "i", 3.3e6).at("name"), "double tap → reachability");
  EXPECT_EQ(find("sb:buttons", "reaction", "i", 2.3e6).at("name"), "home: home");
  EXPECT_NE(std::find_if(processes.begin(), processes.end(),
                         [](const auto& p) { return p.second == "SpringBoard"; }),
            processes.end());
}

}  // namespace
