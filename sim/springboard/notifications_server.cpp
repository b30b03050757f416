/*
 * Models push messages reaching SpringBoard's remote-notification server and the screen they may
 * light. incomingMessage makes an APSIncomingMessage, whose factory yields a MessageObject
 * carrying the lightsScreen flag, and sends it with the push connection to the server. The
 * server's method passes it to received, which lights a dark screen and schedules it to go dark
 * again after kMessageScreenNs.
 */
#include "sim/springboard/notifications_server.h"

#include <memory>

#include "sim/springboard/lock_screen.h"

namespace sim {

using host::Id;
using host::Sel;

namespace {

class MessageObject : public host::Object {
 public:
  using Object::Object;
  bool lightsScreen = false;
  host::Json describe() const override { return host::Json{{"lightsScreen", lightsScreen}}; }
};

void received(SpringBoard& sb, Id message) {
  auto* m = dynamic_cast<MessageObject*>(message);
  // Anything that is not a MessageObject counts as a message that does not light the screen.
  const bool lights = m && m->lightsScreen;
  sb.record("message", {{"lightsScreen", lights}});
  // A screen that is already on gets no dim timer: only a screen this message lit goes dark again.
  if (!lights || sb.screenOn) return;
  lightScreen(sb, "message");
  // Lighting, pressing a button, unlocking or the screen going off cancel this (see lock_screen).
  sb.dimTimer = sb.after(kMessageScreenNs, [&sb] {
    // Cleared first, so darkenScreen's cancel of dimTimer finds nothing left to cancel.
    sb.dimTimer = 0;
    darkenScreen(sb, "messageTimeout");
  });
}

}  // namespace

void defineNotificationServerClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* object = rt.getClass("NSObject");
  // The push service's side: its connection and its messages.
  rt.defineClass("APSConnection", object);
  rt.defineClass("APSIncomingMessage", object)->setFactory([](host::Class* k) {
    return std::make_unique<MessageObject>(k);
  });
  host::Class* c = rt.defineClass("SBRemoteNotificationServer", object);
  host::defineMethod<void(Id, Id)>(c, "connection:didReceiveIncomingMessage:",
                                   [&sb](Id, Sel, Id, Id message) { received(sb, message); });
}

void createNotificationServer(SpringBoard& sb) {
  sb.notificationServer = sb.create("SBRemoteNotificationServer");
  sb.pushConnection = sb.create("APSConnection");
}

void incomingMessage(SpringBoard& sb, bool lightsScreen) {
  auto* message =
      static_cast<MessageObject*>(sb.proc.runtime().createInstance(sb.cls("APSIncomingMessage")));
  message->lightsScreen = lightsScreen;
  host::send<void(Id, Id)>(sb.notificationServer,
                           host::sel("connection:didReceiveIncomingMessage:"), sb.pushConnection,
                           message);
  // Delivered: whoever wants the message longer has retained it.
  message->release();
}

}  // namespace sim
