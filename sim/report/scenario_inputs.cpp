#include "sim/report/scenario_inputs.h"

namespace sim::report {

namespace {

using scenario::Action;
using scenario::ActionKind;

std::string describe(const Action& a) {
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
      return "app " + a.name + " state " + std::to_string(a.number);
    case ActionKind::Launch:
      return "launch " + a.name;
    case ActionKind::Post:
      return "post " + a.name;
    case ActionKind::PaneSet:
      return "pane set " + a.name;
    case ActionKind::PaneTap:
      return "pane tap " + a.name;
    case ActionKind::AlertDismiss:
      return "alert dismiss " + std::to_string(a.number);
    case ActionKind::SheetDismiss:
      return "sheet dismiss";
    case ActionKind::FileSet:
      return "file set " + a.name;
    case ActionKind::FileDelete:
      return "file delete";
    case ActionKind::FileBytes:
      return "file bytes";
    case ActionKind::ExpectState:
      return "";
  }
  return "";
}

}  // namespace

std::vector<InputMark> scenarioInputs(const scenario::Scenario& s) {
  std::vector<InputMark> out;
  for (const Action& a : s.timeline) {
    // A state check is an expectation, not something done to the phone.
    std::string what = describe(a);
    if (!what.empty()) out.push_back(InputMark{a.t_ns, a.line, std::move(what)});
  }
  return out;
}

}  // namespace sim::report
