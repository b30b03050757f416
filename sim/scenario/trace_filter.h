// Which records of a trace are shown: `--only` and `--hide` patterns. A pattern is a shell glob
// on the op ("device.*"), or on a named field: "proc=SpringBoard", "by=tactora*", "op=notify_*".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace.h"

namespace sim::scenario {

class TraceFilter {
 public:
  // Comma-separated patterns; nothing with `error` set for a field other than op, proc or by.
  static std::optional<std::vector<std::string>> parsePatterns(std::string_view list,
                                                               std::string& error);

  void only(std::vector<std::string> patterns);
  void hide(std::vector<std::string> patterns);

  // Shown: it matches one `only` pattern (when there are any) and no `hide` pattern.
  bool shows(const host::TraceRecordView& r) const;
  std::vector<host::TraceRecord> apply(const std::vector<host::TraceRecord>& trace) const;

 private:
  std::vector<std::string> only_;
  std::vector<std::string> hide_;
};

}  // namespace sim::scenario
