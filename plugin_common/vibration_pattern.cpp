/*
 * Builds what a touch vibration needs by sending Objective-C messages. currentDeviceShape asks
 * UIDevice and then UIScreen for the inputs that pulseFor uses, and pulseValue joins the two. The
 * pattern builders fill a fresh dictionary with float numbers and a two-element array of "on" and
 * the pulse. Every object comes from a class convenience constructor, so the caller owns none of
 * them.
 */
#include "plugin_common/vibration_pattern.h"

#include <ios/coregraphics.h>
#include <ios/foundation.h>

#include <algorithm>

#include "plugin_common/selector.h"

namespace tactora::common {

namespace {

using ios::id;
using ios::nil;

// Every number in a pattern goes through here, so each is a 32-bit float NSNumber, the durations
// as much as the pulse.
id number(float value) {
  return ios::msgSend<id(float)>(ios::objc_getClass("NSNumber"), "numberWithFloat:"_sel, value);
}

// (true, pulse): on for the pulse.
id vibePattern(float pulse) {
  id on = ios::msgSend<id(bool)>(ios::objc_getClass("NSNumber"), "numberWithBool:"_sel, true);
  // The trailing nil ends the variadic list; the array holds only the two objects before it.
  return ios::msgSend<id(id, ...)>(ios::objc_getClass("NSArray"), "arrayWithObjects:"_sel, on,
                                   number(pulse), nil);
}

id newPattern() {
  return ios::msgSend<id()>(ios::objc_getClass("NSMutableDictionary"), "dictionary"_sel);
}

void put(id dictionary, id value, id key) {
  ios::msgSend<void(id, id)>(dictionary, "setObject:forKey:"_sel, value, key);
}

}  // namespace

DeviceShape currentDeviceShape() {
  id device = ios::msgSend<id()>(ios::objc_getClass("UIDevice"), "currentDevice"_sel);
  // The idiom is asked only of a device that answers it, and a device that does not answer falls
  // through to the screen as a phone does. Any nonzero idiom returns a zero side, which pulseFor
  // never looks at.
  if (ios::msgSend<bool(ios::SEL)>(device, "respondsToSelector:"_sel, "userInterfaceIdiom"_sel) &&
      ios::msgSend<long()>(device, "userInterfaceIdiom"_sel) != 0)
    return {true, 0.0};
  id screen = ios::msgSend<id()>(ios::objc_getClass("UIScreen"), "mainScreen"_sel);
  const ios::CGRect bounds = ios::msgSend<ios::CGRect()>(screen, "bounds"_sel);
  // Taking the longer side makes orientation irrelevant: bounds of 320 x 568 and 568 x 320 both
  // give 568, which pulseFor keeps at full strength.
  return {false, std::max(bounds.size.width, bounds.size.height)};
}

float pulseValue(float base) { return pulseFor(base, currentDeviceShape()); }

id fullPattern(float pulse) {
  id d = newPattern();
  put(d, number(0.1f), ios::NSSTR("Intensity"));
  put(d, number(0.0f), ios::NSSTR("OffDuration"));
  put(d, number(0.1f), ios::NSSTR("OnDuration"));
  put(d, number(0.1f), ios::NSSTR("TotalDuration"));
  put(d, vibePattern(pulse), ios::NSSTR("VibePattern"));
  return d;
}

id shortPattern(float pulse) {
  id d = newPattern();
  put(d, vibePattern(pulse), ios::NSSTR("VibePattern"));
  put(d, number(0.7f), ios::NSSTR("Intensity"));
  return d;
}

}  // namespace tactora::common
