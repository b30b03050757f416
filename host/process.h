// One simulated process: its object runtime, its main run loop (on the device's shared clock)
// and the images loaded into it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/image.h"
#include "host/runtime.h"

namespace host {

class World;

class Process {
 public:
  Process(World& world, std::string name, std::string bundleId);
  ~Process();

  World& world() const { return world_; }
  Runtime& runtime() { return *runtime_; }
  const std::string& name() const { return name_; }
  const std::string& bundleId() const { return bundleId_; }

  // Loads the image file at a device path (once; a second load answers the same instance) and
  // runs its initialisers. Null when the file is absent or names no known image.
  ImageInstance* loadImage(const std::string& devicePath);
  // A library that is part of the system, present in the process from its start.
  ImageInstance& addSystemImage(const std::string& name);
  const std::vector<std::unique_ptr<ImageInstance>>& images() const { return images_; }

  // Runs device code inside this process.
  template <class F>
  decltype(auto) run(F&& fn);

  // The platform's own per-process bookkeeping (pending performs, singletons).
  std::shared_ptr<void> platform;

 private:
  World& world_;
  std::string name_;
  std::string bundleId_;
  std::unique_ptr<Runtime> runtime_;
  std::vector<std::unique_ptr<ImageInstance>> images_;
};

}  // namespace host

#include "host/context.h"

namespace host {
template <class F>
decltype(auto) Process::run(F&& fn) {
  ContextScope scope(this, nullptr);
  // Device code entering the process from outside (an input) is a turn of its run loop with a
  // pool of its own; nested entries share the turn's pool.
  if (runtime_->poolDepth() > 0) return fn();
  return withAutoreleasePool(*runtime_, std::forward<F>(fn));
}
}  // namespace host
