#include "soak/shrink.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace soak {
namespace {

using sim::scenario::Action;
using sim::scenario::Scenario;

class Shrinker {
 public:
  Shrinker(const Scenario& failing, const sim::Package& package, int maxRuns)
      : package_(package), maxRuns_(maxRuns) {
    best_.stream = failing;
    best_.result = runStream(failing, package);
    best_.runs = 1;
    if (!best_.result.violation) throw std::logic_error("shrinking a stream that does not fail");
    invariant_ = best_.result.violation->invariant;
    trim(best_);
  }

  // Keeps `candidate` when it fails the same way.
  bool tryCandidate(Scenario candidate) {
    if (best_.runs >= maxRuns_) return false;
    renumber(candidate);
    // Candidates only lose inputs or move them earlier, so the failing run's end still fits.
    candidate.runUntil_ns = best_.stream.runUntil_ns;
    ++best_.runs;
    StreamResult r = runStream(candidate, package_);
    if (!r.violation || r.violation->invariant != invariant_) return false;
    best_.stream = std::move(candidate);
    best_.result = std::move(r);
    trim(best_);
    return true;
  }

  void dropChunks() {
    for (size_t chunk = std::max<size_t>(1, timeline().size() / 2); chunk >= 1; chunk /= 2) {
      for (size_t start = 0; start < timeline().size();) {
        Scenario c = best_.stream;
        const size_t end = std::min(start + chunk, c.timeline.size());
        c.timeline.erase(c.timeline.begin() + long(start), c.timeline.begin() + long(end));
        if (!tryCandidate(std::move(c))) start += chunk;
      }
      if (chunk == 1) break;
    }
  }

  void dropSettings() {
    std::vector<std::string> keys;
    for (const auto& [k, v] : best_.stream.settings) keys.push_back(k);
    for (const auto& k : keys) {
      Scenario c = best_.stream;
      c.settings.erase(k);
      tryCandidate(std::move(c));
    }
    if (best_.stream.settingsBinary) {
      Scenario c = best_.stream;
      c.settingsBinary = false;
      tryCandidate(std::move(c));
    }
  }

  // Pulls each input (and everything after it) earlier: gaps shrink to a round value when the
  // failure does not need the exact one, so the scenario reads easily.
  void shiftTimes() {
    for (size_t i = 0; i < timeline().size(); ++i) {
      const int64_t previous = i == 0 ? 0 : timeline()[i - 1].t_ns;
      const int64_t gap = timeline()[i].t_ns - previous;
      for (int64_t target : {int64_t(0), int64_t(100'000'000), gap / 2, gap / 10 * 10}) {
        if (target >= gap || target < 0 || (i == 0 && target == 0)) continue;
        Scenario c = best_.stream;
        const int64_t shift = gap - target;
        for (size_t j = i; j < c.timeline.size(); ++j) c.timeline[j].t_ns -= shift;
        if (tryCandidate(std::move(c))) break;
      }
    }
  }

  ShrinkResult result() const { return best_; }
  size_t size() const { return timeline().size(); }

 private:
  const std::vector<Action>& timeline() const { return best_.stream.timeline; }

  // What ran after the failing step cannot matter; the run ends where it failed.
  static void trim(ShrinkResult& r) {
    auto& t = r.stream.timeline;
    t.resize(std::min<size_t>(t.size(), size_t(r.result.eventsRun)));
    r.stream.runUntil_ns = r.result.failedAt_ns;
  }
  static void renumber(Scenario& s) {
    for (size_t i = 0; i < s.timeline.size(); ++i) s.timeline[i].line = int(i) + 1;
  }

  const sim::Package& package_;
  int maxRuns_;
  ShrinkResult best_;
  std::string invariant_;
};

}  // namespace

ShrinkResult shrinkStream(const Scenario& failing, const sim::Package& package, int maxRuns) {
  Shrinker s(failing, package, maxRuns);
  // Until nothing more goes: each pass can make room for another.
  for (size_t before = s.size() + 1; s.size() < before;) {
    before = s.size();
    s.dropChunks();
    s.dropSettings();
    s.shiftTimes();
  }
  return s.result();
}

}  // namespace soak
