// Written as plug-ins are: the contract's headers only, a C callback per Darwin notification.
#include "memory_fault_images.h"

#include <ios/corefoundation.h>
#include <ios/dispatch.h>
#include <ios/notify.h>
#include <ios/objc.h>

namespace memory_fault_images {

namespace {

using ios::id;

ios::SEL sel(const char* name) { return ios::sel_registerName(name); }

// alloc/init: an object the caller owns.
id make(const char* className) {
  id made = ios::msgSend<id()>(ios::objc_getClass(className), sel("alloc"));
  return ios::msgSend<id()>(made, sel("init"));
}

void release(id object) { ios::msgSend<void()>(object, sel("release")); }

template <void (*Deed)()>
void onPost(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
            ios::CFDictionaryRef) {
  Deed();
}

template <void (*Deed)(), size_t N>
void observe(const char (&name)[N]) {
  ios::CFNotificationCenterAddObserver(ios::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                       &onPost<Deed>, ios::NSSTR(name), nullptr,
                                       ios::CFNotificationSuspensionBehaviorDeliverImmediately);
}

void messageAfterRelease() {
  id list = make("NSMutableArray");
  release(list);
  ios::msgSend<unsigned long()>(list, sel("count"));
}

// The freed list is messaged only after more frees than the device keeps apart for catching such
// messages, all of objects of another kind, so nothing new has been made in the list's memory.
void messageAfterManyFrees() {
  id list = make("NSMutableArray");
  release(list);
  for (int i = 0; i < 5000; ++i) release(make("NSObject"));
  ios::msgSend<unsigned long()>(list, sel("count"));
}

void doubleRelease() {
  id table = make("NSMutableDictionary");
  release(table);
  release(table);
}

void leak() { make("NSMutableDictionary"); }

void releaseAutoreleased() {
  id text = ios::msgSend<id(const char*)>(ios::objc_getClass("NSString"),
                                          sel("stringWithUTF8String:"), "not mine");
  release(text);
}

void releaseCaptured(id captured) { release(captured); }

// Hands its only reference to the block, whose work then releases it as though it were its own:
// the block's own release of its capture, when the queue lets it go, finds it freed.
void blockReleasesCapture() {
  id object = make("NSObject");
  ios::dispatch_block_t block = ios::Block_createWithFunction(&releaseCaptured, object);
  release(object);
  ios::dispatch_after(ios::dispatch_time(ios::DISPATCH_TIME_NOW, 100 * ios::NSEC_PER_MSEC),
                      ios::dispatch_get_main_queue(), block);
  ios::Block_release(block);
}

void lookAtCaptured(id captured) {
  ios::msgSend<unsigned long()>(captured, sel("count"));
  ios::notify_post("tidy_done");
}

void tidy() {
  id list = make("NSMutableArray");
  ios::msgSend<id()>(list, sel("retain"));
  release(list);
  id text = ios::msgSend<id(const char*)>(ios::objc_getClass("NSString"),
                                          sel("stringWithUTF8String:"), "kept by the list");
  ios::msgSend<void(id)>(list, sel("addObject:"), text);
  ios::msgSend<id()>(make("NSObject"), sel("autorelease"));
  ios::dispatch_block_t block = ios::Block_createWithFunction(&lookAtCaptured, list);
  release(list);
  ios::dispatch_after(ios::dispatch_time(ios::DISPATCH_TIME_NOW, 100 * ios::NSEC_PER_MSEC),
                      ios::dispatch_get_main_queue(), block);
  ios::Block_release(block);
}

}  // namespace

void messageAfterReleaseInitialiser() { observe<&messageAfterRelease>("fault_message"); }
void messageAfterManyFreesInitialiser() { observe<&messageAfterManyFrees>("fault_late_message"); }
void doubleReleaseInitialiser() { observe<&doubleRelease>("fault_double_release"); }
void leakInitialiser() { observe<&leak>("fault_leak"); }
void releaseAutoreleasedInitialiser() { observe<&releaseAutoreleased>("fault_autoreleased"); }
void blockReleasesCaptureInitialiser() { observe<&blockReleasesCapture>("fault_block"); }
void tidyInitialiser() { observe<&tidy>("tidy"); }

}  // namespace memory_fault_images
