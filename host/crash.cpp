/*
 * Turns a fault in a simulated process into a crash. crashProcess builds the exception text,
 * records a "crashed" entry in the world's trace under the process name, then throws
 * ProcessCrashed. crashOnDeallocated derives the fault and the owning process from a freed object
 * and goes through crashProcess, so both paths record before they throw.
 */
#include "host/crash.h"

#include "host/context.h"
#include "host/process.h"
#include "host/sel.h"
#include "host/world.h"

namespace host {

namespace {

std::string message(const std::string& process, const std::string& cls, const std::string& selector,
                    const std::string& image, const std::string& fault) {
  std::string text = process + " crashed: " + fault;
  // For example, "SpringBoard", "UIView", "release" and image "Tweak" give "SpringBoard crashed:
  // FAULT (-[UIView release] sent by Tweak)". An empty class, as for a broken invariant, leaves
  // out the parenthesis.
  if (!cls.empty()) text += " (-[" + cls + " " + selector + "] sent by " + image + ")";
  return text;
}

}  // namespace

ProcessCrashed::ProcessCrashed(std::string process_, std::string cls_, std::string selector_,
                               std::string image_, std::string fault_)
    : std::logic_error(message(process_, cls_, selector_, image_, fault_)),
      process(std::move(process_)),
      cls(std::move(cls_)),
      selector(std::move(selector_)),
      image(std::move(image_)),
      fault(std::move(fault_)) {}

void crashProcess(Process& process, const std::string& cls, const std::string& selector,
                  const std::string& fault) {
  // The code that did it: the running image, or the one the platform's code runs for.
  const ImageInstance* acting = actingImage();
  const std::string image = acting ? acting->name : std::string("device");
  Json args = Json::object();
  // Empty class and selector are recorded as JSON null, not as empty strings.
  args["class"] = cls.empty() ? Json(nullptr) : Json(cls);
  args["selector"] = selector.empty() ? Json(nullptr) : Json(selector);
  args["image"] = image;
  args["fault"] = fault;
  process.world().record(process.name(), "crashed", std::move(args));
  throw ProcessCrashed(process.name(), cls, selector, image, fault);
}

void crashOnDeallocated(Object* tombstone, Sel cmd) {
  Class* cls = tombstone->isa();
  const ImageInstance* freedBy = tombstone->freedBy();
  std::string fault = "message to a deallocated object";
  const std::string name = selName(cmd);
  // Only "release" turns the fault into an over-release. A null freedBy is reported as "device".
  if (name == "release") fault = "over-release: released after it was deallocated";
  fault += " (freed by " + (freedBy ? freedBy->name : std::string("device")) + ")";
  // The process comes from the object's class runtime, not from the current context.
  crashProcess(cls->runtime().process(), cls->instanceClass()->name(), name, fault);
}

}  // namespace host
