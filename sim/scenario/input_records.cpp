/*
 * Turns each input action of a scenario timeline into a trace record, taking the op name and
 * argument keys from one table. Because of that, the record written during a run, the record
 * returned for comparison and the list of known input ops always agree. rowOf finds an action's
 * row, argument reads the field behind each key, and withRecord lays the fields out on the stack
 * and hands a view of them to a callback. inputRecord copies that view into an owned record, while
 * recordInput adds it to a trace only when the trace wants that op.
 */
#include "sim/scenario/input_records.h"

#include "host/trace_hook.h"

namespace sim::scenario {

namespace {

// A table row: the action kind it matches, the op its record carries, and the extra argument keys,
// which appear in this order after "line".
struct InputOp {
  ActionKind kind;
  const char* op;
  std::vector<std::string> keys;  // besides "line"
};

// One row per action that is an input; the record's arguments are built below from these keys.
const std::vector<InputOp>& table() {
  // Built once on first use and scanned linearly by rowOf. ExpectState has no row, so a state
  // check yields no record.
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

// Each key reads one Action field: code, state and button read number; lightsScreen and notify
// read flag; app, name, key and row read name. An empty notification becomes null, so a silent
// pane set records notification as null. bytes records only the count, so three bytes give 3. Any
// other key gives null.
host::TraceValue argument(const Action& a, const std::string& key) {
  if (key == "code" || key == "state" || key == "button") return a.number;
  if (key == "lightsScreen" || key == "notify") return a.flag;
  if (key == "app" || key == "name" || key == "key" || key == "row") return a.name;
  if (key == "value") return a.value;
  if (key == "notification")
    return a.notification.empty() ? host::TraceValue(nullptr) : host::TraceValue(a.notification);
  if (key == "bytes") return a.bytes.size();
  return nullptr;
}

// The input row of an action, or null for a check.
const InputOp* rowOf(const Action& a) {
  for (const auto& row : table())
    if (row.kind == a.kind) return &row;
  return nullptr;
}

// Hands the record of `a` (made from fields on the stack) to `use`.
template <class Use>
void withRecord(const InputOp& row, const Action& a, Use use) {
  // Four slots hold "line" plus the longest key list in the table, which is three keys (paneSet
  // and fileSet).
  host::TraceField fields[4];  // "line" and at most three keys
  size_t n = 0;
  fields[n++] = {"line", a.line};
  for (const auto& key : row.keys) fields[n++] = {key, argument(a, key)};
  // The span points into the stack array, so use has to be done with the view before this returns.
  use(host::TraceRecordView(a.t_ns, kInputProc, kInputBy, row.op,
                            std::span<const host::TraceField>(fields, n)));
}

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& inputOps() {
  // Computed once from the same table, with "line" put before every row's keys, so the known-op
  // list holds exactly the keys withRecord writes.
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
  const InputOp* row = rowOf(a);
  if (!row) return std::nullopt;
  std::optional<host::TraceRecord> made;
  // toRecord turns the view into an owned record before the stack fields go out of scope.
  withRecord(*row, a, [&](const host::TraceRecordView& r) { made = host::toRecord(r); });
  return made;
}

void recordInput(host::Trace& trace, const Action& a) {
  const InputOp* row = rowOf(a);
  // Checking wants first avoids building fields for ops the trace does not keep; a check action
  // has no row and records nothing.
  if (!row || !trace.wants(row->op)) return;
  withRecord(*row, a, [&](const host::TraceRecordView& r) { trace.add(r); });
}

}  // namespace sim::scenario
