#include "sim/settings_app.h"

#include "host/foundation.h"
#include "host/loader.h"
#include "host/notify.h"
#include "host/trace_hook.h"

namespace sim {

host::Process& startSettingsApp(host::World& world) {
  host::Process& p = world.addProcess("Preferences", "com.apple.Preferences");
  host::loadInjectedImages(p);
  p.run([&p] {
    host::Runtime& rt = p.runtime();
    host::setSharedApplication(p, rt.createInstance(rt.getClass("UIApplication")));
  });
  world.record(p.name(), "started");
  return p;
}

void paneSet(host::Process& settings, const std::string& key, const host::PValue& value,
             const std::string& notification) {
  settings.run([&] {
    settings.world().record(
        settings.name(), "settingChanged",
        {{"key", key}, {"value", host::toJson(value)}, {"notification", notification}});
    host::PDict dict = host::dictionaryWithContentsOfFile(kSettingsFile).value_or(host::PDict{});
    dict[key] = value;
    host::writeToFile(dict, kSettingsFile, true);
    if (!notification.empty())
      host::CFNotificationCenterPostNotification(host::CFNotificationCenterGetDarwinNotifyCenter(),
                                                 notification.c_str(), nullptr, nullptr, true);
  });
}

}  // namespace sim
