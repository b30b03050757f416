/*
 * Defines SpringBoard's SBAssistantController class: its class methods answer from the device
 * config and SpringBoard's state, and its instance methods show or hide the assistant. The
 * home-button path and the dismiss path reach it only through message sends. The shared instance
 * is made only when the assistant is both supported and enabled. Visibility is kept in
 * sb.assistantVisible and changes only through setAssistantVisible, which records real changes
 * only.
 */
#include "sim/springboard/assistant.h"

#include "sim/springboard/lock_screen.h"

namespace sim {

using host::Id;
using host::Sel;
using host::sel;
using host::send;

namespace {

// The event and source SpringBoard names when the home button is held.
constexpr int64_t kAssistantEventHomeButton = 1;
constexpr int64_t kAssistantSourceHomeButton = 1;
// How the assistant's view goes away when SpringBoard dismisses it.
constexpr int64_t kDismissAnimated = 1;

// Both config flags must be set; either one alone leaves the assistant unavailable.
bool supportedAndEnabled(const SpringBoard& sb) {
  return sb.config.assistantSupported && sb.config.assistantEnabled;
}

}  // namespace

void defineAssistantClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass("SBAssistantController", rt.getClass("NSObject"));
  host::defineMethod<bool()>(c->isa(), "supportedAndEnabled",
                             [&sb](Id, Sel) { return supportedAndEnabled(sb); });
  host::defineMethod<Id()>(c->isa(), "sharedInstanceIfExists",
                           [&sb](Id, Sel) { return sb.assistant; });
  host::defineMethod<bool()>(c->isa(), "isAssistantVisible",
                             [&sb](Id, Sel) { return sb.assistantVisible; });
  host::defineMethod<void(int64_t)>(
      c, "dismissAssistantViewIfNecessary:",
      [&sb](Id, Sel, int64_t) { setAssistantVisible(sb, false); }, true);
  host::defineMethod<bool(int64_t, int64_t, void*)>(
      c, "activatePluginForEvent:eventSource:context:",
      [&sb](Id, Sel, int64_t, int64_t, void*) {
        // When unavailable it answers false without lighting the screen. Otherwise it lights the
        // screen, tagged "assistant", before marking the assistant visible.
        if (!supportedAndEnabled(sb)) return false;
        // Over the lock screen when the device is locked.
        lightScreen(sb, "assistant");
        setAssistantVisible(sb, true);
        return true;
      },
      true);
}

void createAssistant(SpringBoard& sb) {
  if (supportedAndEnabled(sb)) sb.assistant = sb.create("SBAssistantController");
}

void openAssistantFromHomeButton(SpringBoard& sb) {
  host::Class* c = sb.cls("SBAssistantController");
  // Asking the class first means an unavailable assistant never gets the activation message.
  if (!send<bool()>(c, sel("supportedAndEnabled"))) return;
  Id controller = send<Id()>(c, sel("sharedInstanceIfExists"));
  send<bool(int64_t, int64_t, void*)>(
      controller, sel("activatePluginForEvent:eventSource:context:"), kAssistantEventHomeButton,
      kAssistantSourceHomeButton, nullptr);
}

void dismissAssistant(SpringBoard& sb) {
  Id controller = send<Id()>(sb.cls("SBAssistantController"), sel("sharedInstanceIfExists"));
  send<void(int64_t)>(controller, sel("dismissAssistantViewIfNecessary:"), kDismissAnimated);
}

void setAssistantVisible(SpringBoard& sb, bool visible) {
  // Repeated calls with the same value record nothing, so dismissing an assistant that is already
  // hidden leaves no trace.
  if (sb.assistantVisible == visible) return;
  sb.assistantVisible = visible;
  sb.record("assistant", {{"shown", visible}});
}

}  // namespace sim
