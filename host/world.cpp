#include "host/world.h"

#include <cmath>
#include <stdexcept>

#include "host/context.h"
#include "host/notify.h"
#include "host/process.h"

namespace host {

int64_t secondsToNs(double seconds) {
  if (!std::isfinite(seconds)) return seconds > 0 ? INT64_MAX / 2 : 0;
  const double ns = std::round(seconds * 1e9);
  if (ns > double(INT64_MAX / 2)) return INT64_MAX / 2;
  if (ns < double(INT64_MIN / 2)) return INT64_MIN / 2;
  return static_cast<int64_t>(ns);
}

World::World(DeviceInfo info, std::filesystem::path rootFolder)
    : info_(std::move(info)),
      root_(std::move(rootFolder)),
      darwin_(std::make_unique<DarwinCenter>(*this)) {
  root_.setPlistLimit(info_.maxPlistBytes);
}

World::~World() {
  // Processes (and the objects and images in them) go before the queue that refers to them.
  queue_.clear();
  processes_.clear();
}

EventId World::schedule(Process& process, int64_t at_ns, const ImageInstance* owner,
                        std::function<void()> fn) {
  // An event is never due before now: a timer of zero or negative interval fires at once, after
  // whatever is already due.
  if (at_ns < now_ns_) at_ns = now_ns_;
  return queue_.push(at_ns, EventQueue::Event{&process, owner, std::move(fn)});
}

void World::cancel(EventId id) { queue_.cancel(id); }

void World::runUntil(int64_t t_ns) {
  while (!queue_.empty() && queue_.nextTime() <= t_ns) {
    int64_t at_ns = 0;
    EventQueue::Event ev = queue_.pop(at_ns);
    now_ns_ = at_ns;
    ContextScope scope(ev.process, ev.owner);
    // Each turn of the run loop has its pool: what the turn autoreleased goes at its end.
    withAutoreleasePool(ev.process->runtime(), ev.fn);
  }
  if (t_ns > now_ns_) now_ns_ = t_ns;
}

Process& World::addProcess(std::string name, std::string bundleId) {
  if (process(name)) throw std::logic_error("process " + name + " exists");
  processes_.push_back(std::make_unique<Process>(*this, std::move(name), std::move(bundleId)));
  return *processes_.back();
}

Process* World::process(const std::string& name) const {
  for (const auto& p : processes_)
    if (p->name() == name) return p.get();
  return nullptr;
}

void World::registerImage(ImageDef def) {
  std::string name = def.name;
  images_[name] = std::move(def);
}

const ImageDef* World::imageDef(const std::string& name) const {
  auto it = images_.find(name);
  return it == images_.end() ? nullptr : &it->second;
}

void World::record(const std::string& proc, const std::string& what, Json args) {
  if (!trace_.wantsAny()) return;
  std::string op = "device." + what;
  if (!trace_.wants(op)) return;
  trace_.add(TraceRecord{now_ns_, proc, "device", std::move(op), std::move(args)});
}

void World::recordOp(const std::string& op, Json args) {
  if (!trace_.wants(op)) return;
  const ExecContext& ctx = currentContext();
  trace_.add(TraceRecord{now_ns_, ctx.process ? ctx.process->name() : std::string("?"),
                         ctx.image ? ctx.image->name : std::string("device"), op, std::move(args)});
}

}  // namespace host
