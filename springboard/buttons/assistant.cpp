#include "springboard/buttons/assistant.h"

#include "springboard/host_classes.h"

namespace tactora::TACTORA_NS {

void toggleAssistant() {
  Class assistant = hostClass(&HostClasses::assistantController, "SBAssistantController");
  if (!ios::msgSend<bool()>(assistant, sel("supportedAndEnabled"))) return;
  id controller = ios::msgSend<id()>(assistant, sel("sharedInstanceIfExists"));
  // Visibility is asked of the class; the command goes to the existing controller, if any.
  if (ios::msgSend<bool()>(assistant, sel("isAssistantVisible"))) {
    ios::msgSend<void(long)>(controller, sel("dismissAssistantViewIfNecessary:"), 0);
  } else {
    ios::msgSend<bool(long, long, void*)>(
        controller, sel("activatePluginForEvent:eventSource:context:"), 0, 0, nullptr);
  }
}

}  // namespace tactora::TACTORA_NS
