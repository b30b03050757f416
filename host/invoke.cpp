#include <string>

#include "host/context.h"
#include "host/crash.h"
#include "host/message.h"

namespace host {
namespace {

// Whose code made the call that runs now: null for the device's own code, else the plug-in image.
// A replaced method passes its call on through its slot; the slot's record names this caller, so
// that a press the device made and passed on reads apart from the plug-in's own press.
const ImageInstance* callerOfRunningCall = nullptr;

class CallerScope {
 public:
  explicit CallerScope(const ImageInstance* caller) : saved_(callerOfRunningCall) {
    callerOfRunningCall = caller;
  }
  ~CallerScope() { callerOfRunningCall = saved_; }
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  const ImageInstance* saved_;
};

}  // namespace

const ImageInstance* sendingImage() { return callerOfRunningCall; }

const ImageInstance* actingImage() {
  const ImageInstance* image = currentContext().image;
  return image ? image : callerOfRunningCall;
}

void invokeImp(const ImpBase& imp, bool passedOn, Id self, Sel cmd, const std::type_info& signature,
               void* args, void* result) {
  // The same type_info object in the common case: its name is read only when they differ.
  if (&imp.signature() != &signature && imp.signature() != signature)
    throwMismatch(imp, signature, cmd);
  ExecContext& ctx = currentContext();
  if (ctx.image && imp.traced()) {
    // Passed on: the call came from whoever called the replacement that runs now.
    const CallOrigin origin = passedOn ? CallOrigin{true, callerOfRunningCall} : CallOrigin{};
    imp.recordPacked(origin, self, cmd, args);
  }
  CallerScope caller(ctx.image);
  ContextScope scope(ctx.process, imp.owner());
  imp.invokePacked(self, cmd, args, result);
}

const Method& methodFor(Id self, Sel cmd) {
  if (self->deallocated()) [[unlikely]]
    crashOnDeallocated(self, cmd);
  const Method* m = self->isa()->lookup(cmd);
  if (!m) {
    const Class* c = self->isa();
    throw UnrecognizedSelector(std::string(c->isMetaclass() ? "+[" : "-[") +
                               c->instanceClass()->name() + " " + selName(cmd) + "]");
  }
  return *m;
}

}  // namespace host
