/*
 * Defines the shared screenshot object, whose saveScreenshot: counts and records each shot, and
 * takeScreenshot, which sends both messages so a replacement of either intercepts the screenshot.
 */
#include "sim/springboard/screenshot.h"

namespace sim {

using host::Id;
using host::Sel;

void defineScreenShotterClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass("SBScreenShotter", rt.getClass("NSObject"));
  host::defineMethod<Id()>(c->isa(), "sharedInstance", [&sb](Id, Sel) {
    if (!sb.screenShotter) sb.screenShotter = sb.create("SBScreenShotter");
    return sb.screenShotter;
  });
  host::defineMethod<void(bool)>(
      c, "saveScreenshot:",
      [&sb](Id, Sel, bool flash) {
        // The count runs for the SpringBoard's whole life and appears in each record.
        ++sb.screenshots;
        sb.record("screenshot", {{"count", sb.screenshots}, {"flash", flash}});
      },
      true);
}

void takeScreenshot(SpringBoard& sb) {
  Id shotter = host::send<Id()>(sb.cls("SBScreenShotter"), host::sel("sharedInstance"));
  host::send<void(bool)>(shotter, host::sel("saveScreenshot:"), true);
}

}  // namespace sim
