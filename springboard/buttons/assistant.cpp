#include "springboard/buttons/assistant.h"

#include "springboard/host_classes.h"

namespace tactora::TACTORA_NS {

void toggleAssistant() {
  Class assistant = hostClass(&HostClasses::assistantController, "SBAssistantController");
  if (!ios::msgSend<bool()>(assistant, "supportedAndEnabled"_sel)) return;
  id controller = ios::msgSend<id()>(assistant, "sharedInstanceIfExists"_sel);
  // Visibility is asked of the class; the command goes to the existing controller, if any.
  if (ios::msgSend<bool()>(assistant, "isAssistantVisible"_sel)) {
    ios::msgSend<void(long)>(controller, "dismissAssistantViewIfNecessary:"_sel, 0);
  } else {
    ios::msgSend<bool(long, long, void*)>(
        controller, "activatePluginForEvent:eventSource:context:"_sel, 0, 0, nullptr);
  }
}

}  // namespace tactora::TACTORA_NS
