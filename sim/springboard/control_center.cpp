/*
 * Defines SpringBoard's control-center swipe handler, whose class and selector depend on the iOS
 * version, and tracks whether the control center is shown. controlCenterSwipe sends the version's
 * selector to the handler made at start-up, so a replacement of that method runs; the default body
 * opens the control center only while the screen is on.
 */
#include "sim/springboard/control_center.h"

namespace sim {

using host::Id;
using host::Sel;

namespace {

const char* className(const SpringBoard& sb) {
  return sb.ios9 ? "SBControlCenterController" : "SBControlCenterSwipeGestureRecognizer";
}

const char* swipeSelector(const SpringBoard& sb) {
  return sb.ios9 ? "_showControlCenterGestureBeganWithGestureRecognizer:" : "touchesBegan:";
}

void swipeBegan(SpringBoard& sb) {
  // A dark screen takes no swipes.
  if (!sb.screenOn) {
    sb.record("controlCenterIgnored");
    return;
  }
  setControlCenter(sb, true);
}

}  // namespace

void defineControlCenterClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass(className(sb), rt.getClass("NSObject"));
  // Both versions' selectors take one object argument, so one signature serves either; the
  // argument is ignored.
  host::defineMethod<void(Id)>(c, swipeSelector(sb), [&sb](Id, Sel, Id) { swipeBegan(sb); });
}

void createControlCenter(SpringBoard& sb) { sb.controlCenterHandler = sb.create(className(sb)); }

void controlCenterSwipe(SpringBoard& sb) {
  // The touches (iOS 8) or the gesture recognizer (iOS 9) are not modelled.
  host::send<void(Id)>(sb.controlCenterHandler, host::sel(swipeSelector(sb)), nullptr);
}

void setControlCenter(SpringBoard& sb, bool shown) {
  if (sb.controlCenter == shown) return;
  sb.controlCenter = shown;
  sb.record("controlCenter", {{"shown", shown}});
}

}  // namespace sim
