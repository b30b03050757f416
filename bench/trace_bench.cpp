// Writing one trace record, as a run's output writes each: a record of a plug-in's call passed on
// with a key event, the commonest record of a gesture with arguments. The library's dump of the
// same object is the yardstick the JSON Lines writer must match byte for byte.
#include <benchmark/benchmark.h>

#include <string>

#include "host/trace.h"

namespace {

host::TraceRecord menuButtonRecord() {
  host::TraceRecord r{27220000000, "SpringBoard", "tactora9",
                      "_menuButtonDown:", host::Json::object()};
  r.args["self"] = "SpringBoard";
  r.args["_menuButtonDown"] = host::Json{
      {"usagePage", 12}, {"usage", 64}, {"down", 1}, {"options", 0}, {"timestamp", 27220000000}};
  r.args["passedOn"] = true;
  r.args["caller"] = "tactora9";
  return r;
}

void BM_TraceRecordAsText(benchmark::State& state) {
  const host::TraceRecord r = menuButtonRecord();
  std::string line;
  for (auto _ : state) {
    line.clear();
    host::appendText(line, r);
    benchmark::DoNotOptimize(line);
  }
}

void BM_TraceRecordAsJsonLine(benchmark::State& state) {
  const host::TraceRecord r = menuButtonRecord();
  std::string line;
  for (auto _ : state) {
    line.clear();
    host::appendJsonLine(line, r);
    benchmark::DoNotOptimize(line);
  }
}

// The same line made as the library makes it: the record as one object, dumped.
void BM_TraceRecordAsJsonLineByLibrary(benchmark::State& state) {
  const host::TraceRecord r = menuButtonRecord();
  for (auto _ : state) {
    host::Json whole = host::Json::object();
    whole["t"] = host::secondsJson(r.t_ns);
    whole["proc"] = r.proc;
    whole["by"] = r.by;
    whole["op"] = r.op;
    whole["args"] = r.args;
    std::string line = whole.dump();
    benchmark::DoNotOptimize(line);
  }
}

BENCHMARK(BM_TraceRecordAsText);
BENCHMARK(BM_TraceRecordAsJsonLine);
BENCHMARK(BM_TraceRecordAsJsonLineByLibrary);

}  // namespace
