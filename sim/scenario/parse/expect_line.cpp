/*
 * Parses an `expect` line into a TraceExpectation. Either "sequence" is followed by op names, or
 * an optional "no" or "count N" comes first, then "op NAME" and filter words. The filter loop
 * accepts time bounds, proc, by and ARG=VALUE pairs in any order. It refuses repeated and
 * conflicting words, and at the end checks that from is not after to.
 */
#include "sim/scenario/parse/expect_line.h"

#include "host/trace.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

TraceExpectation readExpectLine(const Line& line) {
  TraceExpectation e;
  e.line = line.number();
  size_t i = 1;
  // A sequence takes every remaining word as an op name, quoted or not. It returns before filter
  // parsing, so it never has a filter.
  if (line.is(1, "sequence")) {
    e.kind = ExpectKind::Sequence;
    for (size_t k = 2; k < line.size(); ++k) e.sequence.emplace_back(line[k].text);
    if (e.sequence.empty()) line.fail("expect sequence needs at least one op");
    return e;
  }
  if (line.is(1, "state"))
    line.fail("expect state is checked at an instant: write 'at T expect state ...'");
  if (line.is(1, "no")) {
    e.kind = ExpectKind::Absent;
    i = 2;
  } else if (line.is(1, "count")) {
    e.kind = ExpectKind::Count;
    const std::string v(line.word(2, "a count"));
    auto n = parseInt(v);
    if (!n || *n < 0 || !allDigits(v)) line.fail("bad count " + shownWord(v) + " (a whole number)");
    e.count = *n;
    i = 3;
  }
  if (!line.is(i, "op"))
    line.fail("expected " +
              std::string(i == 1 ? "'op', 'no op', 'count N op' or 'sequence'" : "'op'") +
              " after " + shownWord(line[i - 1].text));
  e.op = line.word(i + 1, "an op name");
  for (i += 2; i < line.size(); ++i) {
    const Word& t = line[i];
    RecordFilter& f = e.filter;
    if (line.is(i, "at") || line.is(i, "from") || line.is(i, "to")) {
      // "at" excludes from and to, and each of the three may appear once: "from 1 to 2" passes,
      // but "from 1 at 3" fails.
      if (f.at_ns || (t.text == "at" && (f.from_ns || f.to_ns)) ||
          (t.text == "from" && f.from_ns) || (t.text == "to" && f.to_ns))
        line.fail("conflicting times: give 'at T' or 'from T1 to T2' once");
      const int64_t v = line.time(i + 1);
      (t.text == "at" ? f.at_ns : t.text == "from" ? f.from_ns : f.to_ns) = v;
      ++i;
    } else if (line.is(i, "proc") || line.is(i, "by")) {
      auto& slot = t.text == "proc" ? f.proc : f.by;
      if (slot) line.fail(std::string(t.text) + " given twice");
      slot = line.word(i + 1, t.text == "proc" ? "a process name" : "an image name");
      ++i;
    } else if (const size_t eq = t.text.find('='); eq != std::string::npos && eq > 0) {
      f.args.push_back({std::string(t.text.substr(0, eq)), std::string(t.text.substr(eq + 1))});
    } else {
      line.fail("unexpected " + shownWord(t.text) +
                " (at T, from T1, to T2, proc P, by B or ARG=VALUE)");
    }
  }
  // This check runs after the loop, so from and to may be given in either order on the line.
  if (e.filter.from_ns && e.filter.to_ns && *e.filter.from_ns > *e.filter.to_ns)
    line.fail("from " + host::formatSeconds(*e.filter.from_ns) + " is after to " +
              host::formatSeconds(*e.filter.to_ns));
  return e;
}

}  // namespace sim::scenario
