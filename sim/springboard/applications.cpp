/*
 * Defines SpringBoard's SBApplication class and keeps one instance per bundle identifier in
 * sb.applications. State changes are made as setApplicationState: message sends rather than direct
 * calls. The method records each change and keeps sb.foregroundApp in step with it.
 * launchApplication closes the switcher, sends the app in front to the background, then brings the
 * new app forward.
 */
#include "sim/springboard/applications.h"

#include <memory>

#include "host/values.h"
#include "sim/springboard/springboard_app.h"

namespace sim {

using host::Id;
using host::Sel;

namespace {

class ApplicationObject : public host::Object {
 public:
  using Object::Object;
  std::string bundleId;
  host::Json describe() const override { return host::Json{{"bundleIdentifier", bundleId}}; }
};

// Answers an empty string for nil or any object that is not an SBApplication made here. The string
// is static, so the reference it returns stays valid.
const std::string& bundleIdOf(Id app) {
  static const std::string none;
  auto* a = dynamic_cast<ApplicationObject*>(app);
  return a ? a->bundleId : none;
}

}  // namespace

void defineApplicationClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass("SBApplication", rt.getClass("NSObject"));
  c->setFactory([](host::Class* k) { return std::make_unique<ApplicationObject>(k); });
  host::defineMethod<Id()>(c, "bundleIdentifier",
                           [](Id self, Sel) { return host::makeString(bundleIdOf(self)); });
  // Foreground always takes sb.foregroundApp. Any other state clears it only for the app that is
  // in front, so sending background to "a" while "b" is in front leaves "b".
  host::defineMethod<void(uint32_t)>(
      c, "setApplicationState:",
      [&sb](Id self, Sel, uint32_t state) {
        const std::string& app = bundleIdOf(self);
        sb.record("appState", {{"app", app}, {"state", state}});
        if (state == kAppStateForeground)
          sb.foregroundApp = app;
        else if (sb.foregroundApp == app)
          sb.foregroundApp.clear();
      },
      true);
}

// Looks up the map first, so repeated calls answer the same object for a bundle identifier.
Id application(SpringBoard& sb, const std::string& bundleId) {
  auto it = sb.applications.find(bundleId);
  if (it != sb.applications.end()) return it->second;
  Id app = sb.proc.runtime().createInstance(sb.cls("SBApplication"));
  static_cast<ApplicationObject*>(app)->bundleId = bundleId;
  sb.applications.emplace(bundleId, app);
  return app;
}

void setApplicationState(SpringBoard& sb, const std::string& bundleId, uint32_t state) {
  host::send<void(uint32_t)>(application(sb, bundleId), host::sel("setApplicationState:"), state);
}

void launchApplication(SpringBoard& sb, const std::string& bundleId) {
  // Launched from the switcher or the home screen, the app covers whatever was shown.
  setAppSwitcher(sb, false);
  const std::string previous = sb.foregroundApp;
  // Relaunching the app already in front skips the background step, but it still sends foreground
  // again, which records a second appState.
  if (!previous.empty() && previous != bundleId)
    setApplicationState(sb, previous, kAppStateBackground);
  setApplicationState(sb, bundleId, kAppStateForeground);
}

}  // namespace sim
