// The contract's system services (ios/*.h besides the runtime) on the simulated device: each
// takes the phone's types, converts them to the engine's and does what the engine's own form does.
#include <ios/dispatch.h>
#include <ios/dlfcn.h>
#include <ios/foundation.h>
#include <ios/graphics_services.h>
#include <ios/image.h>
#include <ios/iokit.h>
#include <ios/media.h>
#include <ios/notify.h>
#include <ios/system.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/context.h"
#include "host/crash.h"
#include "host/foundation.h"
#include "host/loader.h"
#include "host/message.h"
#include "host/notify.h"
#include "host/private_symbols.h"
#include "host/process.h"
#include "host/services.h"
#include "host/values.h"
#include "host/world.h"

namespace host {
namespace {

// A block: a plain function and the one object it captured.
class BlockObject : public Object {
 public:
  using Object::Object;
  void (*fn)(Id) = nullptr;
  Id captured = nullptr;  // retained while the block lives
  // Clears the field before releasing, so a release that reaches back into this block finds
  // nothing left to release a second time.
  void releaseHeld() override {
    Id c = captured;
    captured = nullptr;
    if (c) c->release();
  }
};

// Defines the block class in this process's runtime on first use and returns the same class after
// that. Its factory makes every instance a BlockObject, which the static_cast in
// Block_createWithFunction relies on.
Class* blockClass(Process& p) {
  Runtime& rt = p.runtime();
  if (Class* c = rt.getClass("__NSMallocBlock__")) return c;
  Class* c = rt.defineClass("__NSMallocBlock__", rt.getClass("NSObject"));
  c->setFactory([](Class* cls) { return std::make_unique<BlockObject>(cls); });
  return c;
}

// Returns the C text of a CFString, or null when stringOf finds no string. The pointer is valid
// only while the std::string it points into is unchanged.
const char* cText(ios::CFStringRef s) {
  const std::string* t = stringOf(s);
  return t ? t->c_str() : nullptr;
}

// Returns a copy of the dictionary. A ref that converts to nothing, or to something other than a
// dictionary, gives an empty PDict.
PDict dictOf(ios::CFDictionaryRef d) {
  auto v = toValue(d);
  return v && v->dict() ? *v->dict() : PDict{};
}

}  // namespace

// A deallocated block crashes its process before the cast, since crashOnDeallocated never returns.
// Anything that is not a BlockObject, or has no function, answers false without running anything.
// Otherwise the captured object is the function's only argument.
bool callBlock(Id block) {
  if (block && block->deallocated()) crashOnDeallocated(block, sel("invoke"));
  auto* b = dynamic_cast<BlockObject*>(block);
  if (!b || !b->fn) return false;
  b->fn(b->captured);
  return true;
}
}  // namespace host

struct ios::__CFAllocator {};

namespace ios {

namespace {
const __CFAllocator defaultAllocator{};
}  // namespace
// The address of one file-local empty object. The IOHID wrapper below ignores whatever allocator
// it is given and passes the engine's default.
const CFAllocatorRef kCFAllocatorDefault = &defaultAllocator;

namespace detail {

// Gives each image lazily created storage per type. It searches the running image's list and, on a
// miss, creates the value with `make` and keeps it with `destroy` as its deleter. It throws when
// no image's code is running.
void* imageStatic(const std::type_info& type, void* (*make)(), void (*destroy)(void*)) {
  auto* image = const_cast<host::ImageInstance*>(host::currentContext().image);
  if (!image) throw std::logic_error("an image's variable reached outside the image's code");
  // The same type_info object in the common case; comparing names (a string compare per entry)
  // only when the pointers differ.
  for (auto& [t, value] : image->statics)
    if (t == &type) return value.get();
  // Catches the same type seen through a different type_info object, which the pointer pass
  // misses.
  for (auto& [t, value] : image->statics)
    if (*t == type) return value.get();
  // Created only on first access. The shared_ptr runs `destroy` when the last owner drops it.
  image->statics.emplace_back(&type, std::shared_ptr<void>(make(), destroy));
  return image->statics.back().second.get();
}

void checkFailed(const char* condition, const char* file, int line) {
  std::string where = file ? file : "";
  // Keeps only the file name, so "/x/y/view.mm" becomes "view.mm". A null file gives an empty
  // name.
  if (auto slash = where.find_last_of('/'); slash != std::string::npos) where.erase(0, slash + 1);
  // A broken invariant aborts the process on the phone: here the process crashes the same way.
  const std::string fault =
      "invariant broken at " + where + ":" + std::to_string(line) + ": " + condition;
  // crashProcess throws ProcessCrashed, so the throw below only runs when no process is current.
  if (host::Process* p = host::currentContext().process) host::crashProcess(*p, "", "", fault);
  throw std::logic_error(fault);
}

id constantString(const char* text) {
  host::Runtime& rt = host::currentProcess().runtime();
  // The maker only builds a string object if the runtime's constant() calls it, and it captures
  // the text pointer, not a copy.
  return rt.constant(text, [text] { return host::makeString(text); });
}

// The first export whose address matches decides the outcome. A different recorded type throws
// SignatureMismatch naming both demangled types, and a matching type returns. An address that
// matches in no image throws too.
void checkSymbol(const void* address, const std::type_info& type) {
  for (const auto& img : host::currentProcess().images())
    for (const auto& [name, a] : img->addresses)
      if (a.address == address) {
        if (*a.type != type)
          throw host::SignatureMismatch("symbol " + name + " is " + host::demangle(*a.type) +
                                        ", not " + host::demangle(type));
        return;
      }
  throw host::SignatureMismatch("an address no image of this process exports");
}

}  // namespace detail

// A null object passes through with no message sent. Otherwise retain goes through the ordinary
// message path, and the same pointer is returned so the call can be chained.
CFTypeRef CFRetain(CFTypeRef object) {
  if (object) host::send<id()>(object, host::sel("retain"));
  return object;
}

void CFRelease(CFTypeRef object) {
  if (object) host::send<void()>(object, host::sel("release"));
}

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() {
  return reinterpret_cast<CFNotificationCenterRef>(
      host::CFNotificationCenterGetDarwinNotifyCenter());
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior) {
  // With no callback, `deliver` stays an empty std::function. The wrapper hands the phone's own
  // center back to the callback, not the engine's. It turns the posted name into a new string
  // object and always passes null user info, whatever was posted.
  host::CFNotificationCallback deliver;
  if (callback)
    deliver = [callback, center](host::CFNotificationCenterRef, void* obs,
                                 const std::string& posted, const void* obj, const host::PDict*) {
      callback(center, obs, host::makeString(posted), obj, nullptr);
    };
  host::CFNotificationCenterAddObserver(reinterpret_cast<host::CFNotificationCenterRef>(center),
                                        const_cast<void*>(observer), std::move(deliver),
                                        host::cText(name), object, suspensionBehavior);
}

// The user-info dictionary is unnamed and dropped here, so the engine always gets null.
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* object, CFDictionaryRef,
                                          Boolean deliverImmediately) {
  host::CFNotificationCenterPostNotification(
      reinterpret_cast<host::CFNotificationCenterRef>(center), host::cText(name), object, nullptr,
      deliverImmediately);
}

uint32_t notify_post(const char* name) { return host::notify_post(name); }

dispatch_block_t Block_createWithFunction(void (*fn)(id), id captured) {
  host::Process& p = host::currentProcess();
  // blockClass's factory makes this a BlockObject, so the static_cast holds. The captured object
  // is retained here and released by releaseHeld when the block goes.
  auto* block = static_cast<host::BlockObject*>(p.runtime().createInstance(host::blockClass(p)));
  block->fn = fn;
  block->captured = captured;
  if (captured) host::send<id()>(captured, host::sel("retain"));
  return block;
}

void Block_release(dispatch_block_t block) {
  if (block) host::send<void()>(block, host::sel("release"));
}

dispatch_queue_t dispatch_get_main_queue() {
  return reinterpret_cast<dispatch_queue_t>(host::dispatch_get_main_queue());
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns) {
  return host::dispatch_time(when, delta_ns);
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block,
                    const char* fromFunction, const char* fromFile, int fromLine) {
  // The deallocated check comes before the cast and reports "retain", the first message the block
  // would get here. Anything other than a block throws logic_error.
  if (block && block->deallocated()) host::crashOnDeallocated(block, host::sel("retain"));
  auto* b = dynamic_cast<host::BlockObject*>(block);
  if (!b) throw std::logic_error("dispatch_after without a block");
  // The queue keeps the block until it has run.
  host::send<id()>(b, host::sel("retain"));
  // The queue's own retain lets the caller call Block_release right after dispatch_after without
  // freeing the block before it runs. The lambda drops that reference after the function returns.
  host::dispatch_after(
      when, reinterpret_cast<host::DispatchQueue*>(queue),
      [b] {
        // Only an over-release can have freed a block its queue still holds.
        if (b->deallocated()) host::crashOnDeallocated(b, host::sel("invoke"));
        b->fn(b->captured);
        host::send<void()>(b, host::sel("release"));
      },
      fromFunction, fromFile, fromLine);
}

void* dlopen(const char* path, int mode) { return host::dlopen(path, mode); }

// With RTLD_DEFAULT, images are searched in process order and the first match wins. Any other
// handle is compared with each image's pointer: only the matching image's table is searched, and a
// miss there returns null at once. A handle that matches no image also gives null. A null name
// returns null.
void* dlsym(void* handle, const char* name) {
  if (!name) return nullptr;
  host::Process& p = host::currentProcess();
  for (const auto& img : p.images()) {
    if (handle != RTLD_DEFAULT && img.get() != handle) continue;
    auto it = img->addresses.find(name);
    if (it != img->addresses.end()) return it->second.address;
    if (handle != RTLD_DEFAULT) return nullptr;
  }
  return nullptr;
}

IOHIDEventRef IOHIDEventCreateKeyboardEvent(CFAllocatorRef, AbsoluteTime timestamp,
                                            uint32_t usagePage, uint32_t usage, Boolean down,
                                            IOOptionBits options) {
  // The caller's allocator is ignored; the engine's default is always passed.
  return host::IOHIDEventCreateKeyboardEvent(host::kCFAllocatorDefault, timestamp, usagePage, usage,
                                             down, options);
}

IOReturn IOPMAssertionCreateWithDescription(CFStringRef assertionType, CFStringRef name,
                                            CFStringRef details, CFStringRef humanReadableReason,
                                            CFStringRef localizationBundlePath, double timeout_s,
                                            CFStringRef timeoutAction,
                                            IOPMAssertionID* assertionID) {
  // Each CFString becomes C text. A null or non-string argument becomes a null pointer.
  return host::IOPMAssertionCreateWithDescription(
      host::cText(assertionType), host::cText(name), host::cText(details),
      host::cText(humanReadableReason), host::cText(localizationBundlePath), timeout_s,
      host::cText(timeoutAction), assertionID);
}

IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID) {
  return host::IOPMAssertionRelease(assertionID);
}

int uname(utsname* out) {
  if (!out) return -1;
  // Zeroing first leaves every unset field empty. Because strncpy copies at most size minus one
  // bytes, a truncated name still ends in a NUL. The machine field is the world's DeviceInfo
  // model, "iPhone7,2" by default. A null `out` gives -1 with errno untouched.
  std::memset(out, 0, sizeof *out);
  std::strncpy(out->sysname, "Darwin", sizeof out->sysname - 1);
  std::strncpy(out->machine, host::currentProcess().world().info().model.c_str(),
               sizeof out->machine - 1);
  return 0;
}

uint64_t mach_absolute_time() { return host::mach_absolute_time(); }

}  // namespace ios

namespace host::exported {

uint64_t GSCurrentEventTimestamp() { return host::GSCurrentEventTimestamp(); }
ios::GSEventRef GSEventCreateWithEventRecord(const uint8_t* record) {
  return host::GSEventCreateWithEventRecord(record);
}

void FigVibratorInitialize(int32_t arg) { host::FigVibratorInitialize(arg); }
// The pattern is read into a dictionary only for a record someone reads: reading it changes
// nothing, and a vibration comes with every touch.
void FigVibratorPlayVibrationWithDictionary(ios::CFDictionaryRef pattern, int32_t a, int32_t b,
                                            void* c, void* d) {
  if (!host::currentProcess().world().trace().wants("FigVibratorPlayVibrationWithDictionary"))
    return;
  host::FigVibratorPlayVibrationWithDictionary(host::dictOf(pattern), a, b, c, d);
}
// As above, nothing is converted or passed to the engine unless the trace wants this record, so
// the call is dropped entirely when untraced.
void AudioServicesPlaySystemSoundWithVibration(ios::SystemSoundID sound, ios::id object,
                                               ios::CFDictionaryRef pattern) {
  if (!host::currentProcess().world().trace().wants("AudioServicesPlaySystemSoundWithVibration"))
    return;
  host::AudioServicesPlaySystemSoundWithVibration(sound, object, host::dictOf(pattern));
}

}  // namespace host::exported
