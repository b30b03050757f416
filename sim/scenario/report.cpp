/*
 * Builds the JUnit XML report from run results and finds where a saved trace first differs from a
 * new one. junitXml totals the statuses, groups consecutive variant runs of one file into a suite,
 * and emits one testcase per result; every piece of text goes through xmlEscaped. traceDifference
 * renders the new records in the saved file's form and compares line by line.
 */
#include "sim/scenario/report.h"

namespace sim::scenario {

std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 has no form at all for most control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  return out;
}

namespace {

// Splits on '\n' and drops one trailing '\r' per line, so CRLF and LF files compare alike. A final
// newline adds no line: "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    pos = end + 1;
  }
  return out;
}

// Status 2 gives an error with the reason, 3 an error headed by the crash and followed by any
// failures, and 1 a failure with the summary as its message. Status 0 adds no child, and warnings
// go to system-err whatever the status.
std::string testCase(const RunResult& r) {
  std::string out =
      "    <testcase classname=\"tactora-sim\" name=\"" + xmlEscaped(r.name()) + "\">\n";
  if (r.exitStatus == 2) {
    out += "      <error message=\"" + xmlEscaped(r.error) + "\">" + xmlEscaped(r.error) +
           "</error>\n";
  } else if (r.exitStatus == 3) {
    std::string all = r.crash + "\n";
    for (const auto& f : r.failures) all += f + "\n";
    out += "      <error message=\"" + xmlEscaped(r.crash) + "\">" + xmlEscaped(all) + "</error>\n";
  } else if (r.exitStatus == 1) {
    std::string all;
    for (const auto& f : r.failures) all += f + "\n";
    out += "      <failure message=\"" + xmlEscaped(r.summary()) + "\">" + xmlEscaped(all) +
           "</failure>\n";
  }
  if (!r.warnings.empty()) {
    std::string all;
    for (const auto& w : r.warnings) all += w + "\n";
    out += "      <system-err>" + xmlEscaped(all) + "</system-err>\n";
  }
  return out + "    </testcase>\n";
}

}  // namespace

std::string junitXml(const std::vector<RunResult>& results) {
  int failures = 0, errors = 0;
  for (const auto& r : results) {
    if (r.exitStatus == 1) ++failures;
    // Statuses 2 and 3 both count as errors in the totals.
    if (r.exitStatus >= 2) ++errors;
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"tactora-sim\" tests=\"" + std::to_string(results.size()) +
         "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
         "\">\n";
  for (size_t first = 0; first < results.size();) {
    // The variants of one file, which run one after another, make one suite of a case each.
    size_t end = first + 1;
    // A result with no variant is a suite of its own. Consecutive results that all have variants
    // and share a file name join one suite: a.scn [x], a.scn [y], b.scn give suites of 2 and 1.
    while (end < results.size() && !results[first].variant.empty() &&
           !results[end].variant.empty() && results[end].fileName == results[first].fileName)
      ++end;
    int suiteFailures = 0, suiteErrors = 0;
    for (size_t i = first; i < end; ++i) {
      suiteFailures += results[i].exitStatus == 1;
      suiteErrors += results[i].exitStatus == 2;
    }
    out += "  <testsuite name=\"" + xmlEscaped(results[first].fileName) + "\" tests=\"" +
           std::to_string(end - first) + "\" failures=\"" + std::to_string(suiteFailures) +
           "\" errors=\"" + std::to_string(suiteErrors) + "\">\n";
    for (size_t i = first; i < end; ++i) out += testCase(results[i]);
    out += "  </testsuite>\n";
    first = end;
  }
  out += "</testsuites>\n";
  return out;
}

std::optional<std::string> traceDifference(const std::string& saved,
                                           const std::vector<host::TraceRecord>& trace) {
  const std::vector<std::string> expected = lines(saved);
  // Leading blank lines are skipped before the form is chosen; an empty or all-blank saved file
  // counts as text.
  size_t first = 0;
  while (first < expected.size() && expected[first].empty()) ++first;
  const bool jsonl = first < expected.size() && expected[first].front() == '{';
  std::vector<std::string> got;
  for (const auto& r : trace) got.push_back(jsonl ? host::toJsonLine(r) : host::toText(r));
  const size_t n = std::max(expected.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string* e = i < expected.size() ? &expected[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (e && g && *e == *g) continue;
    return "line " + std::to_string(i + 1) + ": expected " + (e ? *e : "the end of the trace") +
           "; got " + (g ? *g : "the end of the trace");
  }
  return std::nullopt;
}

}  // namespace sim::scenario
