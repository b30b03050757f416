#include "springboard/buttons/assistant.h"

#include "host/message.h"

namespace tactora::TACTORA_NS {

void toggleAssistant(PluginState& s) {
  Class* assistant = cachedClass(s.assistantControllerClass, "SBAssistantController");
  if (!host::send<bool()>(assistant, host::sel("supportedAndEnabled"))) return;
  Id controller = host::send<Id()>(assistant, host::sel("sharedInstanceIfExists"));
  // Visibility is asked of the class; the command goes to the existing controller, if any.
  if (host::send<bool()>(assistant, host::sel("isAssistantVisible"))) {
    host::send<void(int64_t)>(controller, host::sel("dismissAssistantViewIfNecessary:"), 0);
  } else {
    host::send<bool(int64_t, int64_t, void*)>(
        controller, host::sel("activatePluginForEvent:eventSource:context:"), 0, 0, nullptr);
  }
}

}  // namespace tactora::TACTORA_NS
