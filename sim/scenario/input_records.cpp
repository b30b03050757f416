#include "sim/scenario/input_records.h"

#include "host/trace_hook.h"

namespace sim::scenario {

namespace {

struct InputOp {
  ActionKind kind;
  const char* op;
  std::vector<std::string> keys;  // besides "line"
};

// One row per action that is an input; the record's arguments are built below from these keys.
const std::vector<InputOp>& table() {
  static const std::vector<InputOp> rows = {
      {ActionKind::FingerDown, "input.fingerDown", {}},
      {ActionKind::FingerUp, "input.fingerUp", {}},
      {ActionKind::FingerHeld, "input.fingerHeld", {}},
      {ActionKind::Sensor, "input.sensor", {"code"}},
      {ActionKind::HomeDown, "input.homeDown", {}},
      {ActionKind::HomeUp, "input.homeUp", {}},
      {ActionKind::HomePress, "input.homePress", {}},
      {ActionKind::LockDown, "input.lockDown", {}},
      {ActionKind::LockUp, "input.lockUp", {}},
      {ActionKind::LockPress, "input.lockPress", {}},
      {ActionKind::ScreenOff, "input.screenOff", {}},
      {ActionKind::ScreenOn, "input.screenOn", {}},
      {ActionKind::Match, "input.match", {}},
      {ActionKind::Message, "input.message", {"lightsScreen"}},
      {ActionKind::ControlCenter, "input.controlCenter", {}},
      {ActionKind::AppState, "input.appState", {"app", "state"}},
      {ActionKind::Launch, "input.launch", {"app"}},
      {ActionKind::Post, "input.post", {"name"}},
      {ActionKind::PaneSet, "input.paneSet", {"key", "value", "notification"}},
      {ActionKind::PaneTap, "input.paneTap", {"row"}},
      {ActionKind::AlertDismiss, "input.alertDismiss", {"button"}},
      {ActionKind::SheetDismiss, "input.sheetDismiss", {}},
      {ActionKind::FileSet, "input.fileSet", {"key", "value", "notify"}},
      {ActionKind::FileDelete, "input.fileDelete", {}},
      {ActionKind::FileBytes, "input.fileBytes", {"bytes"}},
  };
  return rows;
}

host::Json argument(const Action& a, const std::string& key) {
  if (key == "code" || key == "state" || key == "button") return a.number;
  if (key == "lightsScreen" || key == "notify") return a.flag;
  if (key == "app" || key == "name" || key == "key" || key == "row") return a.name;
  if (key == "value") return host::toJson(a.value);
  if (key == "notification")
    return a.notification.empty() ? host::Json(nullptr) : host::Json(a.notification);
  if (key == "bytes") return a.bytes.size();
  return nullptr;
}

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& inputOps() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> ops = [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& row : table()) {
      std::vector<std::string> keys = {"line"};
      keys.insert(keys.end(), row.keys.begin(), row.keys.end());
      out.emplace_back(row.op, std::move(keys));
    }
    return out;
  }();
  return ops;
}

std::optional<host::TraceRecord> inputRecord(const Action& a) {
  for (const auto& row : table()) {
    if (row.kind != a.kind) continue;
    host::Json args = host::Json::object();
    args["line"] = a.line;
    for (const auto& key : row.keys) args[key] = argument(a, key);
    return host::TraceRecord{a.t_ns, kInputProc, kInputBy, row.op, std::move(args)};
  }
  return std::nullopt;
}

}  // namespace sim::scenario
