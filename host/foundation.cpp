#include "host/foundation.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "host/crash.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

namespace sels {
Sel alloc() { return sel("alloc"); }
Sel init() { return sel("init"); }
Sel scheduledTimer() {
  return sel("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:");
}
Sel invalidate() { return sel("invalidate"); }
Sel performAfterDelay() { return sel("performSelector:withObject:afterDelay:"); }
Sel cancelPrevious() { return sel("cancelPreviousPerformRequestsWithTarget:selector:object:"); }
Sel respondsToSelector() { return sel("respondsToSelector:"); }
Sel isKindOfClass() { return sel("isKindOfClass:"); }
}  // namespace sels

namespace {

// Pending performSelector:withObject:afterDelay: requests of one process.
struct PerformRequest {
  uint64_t event;
  Id target;
  Sel selector = nullptr;
  Id object;
  uint64_t record;  // its entry in the world's timer log
};

struct ProcessPlatform {
  std::vector<PerformRequest> performs;
  Id device = nullptr;
  Id screen = nullptr;
  Id fileManager = nullptr;
  Id application = nullptr;
};

// A selector performed with one object argument (a perform request, a timer) may name a method
// that takes none: the extra argument is ignored, as the platform's calling convention does.
void sendWithObject(Id target, Sel s, Id object) {
  const Method* m = target ? target->isa()->lookup(s) : nullptr;
  if (m && m->imp && m->imp->signature() == typeid(void()))
    send<void()>(target, s);
  else
    send<void(Id)>(target, s, object);
}

// The image whose code a selector runs on a target: what the timer log names as its owner.
std::string ownerOf(Id target, Sel s) {
  const Method* m = target ? target->isa()->lookup(s) : nullptr;
  const ImageInstance* owner = m && m->imp ? m->imp->owner() : nullptr;
  return owner ? owner->name : std::string("device");
}

uint64_t logScheduled(Process& p, TimerKind kind, std::string by, std::string target,
                      std::string selector, std::string site, int64_t due_ns) {
  World& w = p.world();
  TimerRecord r;
  r.kind = kind;
  r.proc = p.name();
  r.by = std::move(by);
  r.target = std::move(target);
  r.selector = std::move(selector);
  r.site = std::move(site);
  r.scheduled_ns = w.now_ns();
  // The run loop never runs an event before now (World::schedule), so neither is one due then.
  r.delay_ns = std::max<int64_t>(0, due_ns - w.now_ns());
  r.scheduledAtRecord = w.trace().records().size();
  return w.timers().scheduled(std::move(r));
}

uint64_t logScheduled(Process& p, TimerKind kind, Id target, Sel s, int64_t due_ns) {
  // Describing the target is the dear part: done only for a log that keeps the record.
  if (!p.world().timers().keeping()) return 0;
  return logScheduled(p, kind, ownerOf(target, s), target ? compactText(target->describe()) : "",
                      selName(s), "", due_ns);
}

// Record 0 is one the log did not keep.
void logFired(World& w, uint64_t record) {
  if (record) w.timers().fired(record, w.now_ns(), w.trace().records().size());
}

void logCancelled(World& w, uint64_t record, const char* by) {
  if (record) w.timers().cancelled(record, w.now_ns(), w.trace().records().size(), by);
}

// "^function" for a block scheduled from `function`, and "file.cpp:LINE" for where.
std::string blockLabel(const char* function) {
  std::string f = function ? function : "";
  return "^" + (f.empty() ? std::string("block") : f);
}

std::string blockSite(const char* fromFile, int line) {
  std::string file = fromFile ? fromFile : "";
  // The file's own name only: the folder it was built in must not show in a run's records.
  if (auto slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
  return file + ":" + std::to_string(line);
}

ProcessPlatform& platformOf(Process& p) {
  if (!p.platform) p.platform = std::make_shared<ProcessPlatform>();
  return *static_cast<ProcessPlatform*>(p.platform.get());
}

void defineNSObject(Process& p) {
  Runtime& rt = p.runtime();
  Class* o = rt.defineClass("NSObject", nullptr);
  Class* meta = o->isa();
  // alloc and new give an object its caller owns; the other constructors autorelease theirs.
  defineMethod<Id()>(meta, "alloc",
                     [&rt](Id self, Sel) { return rt.createInstance(static_cast<Class*>(self)); });
  defineMethod<Id()>(meta, "new", [&rt](Id self, Sel) {
    return send<Id()>(rt.createInstance(static_cast<Class*>(self)), sels::init());
  });
  defineMethod<Class*()>(meta, "class", [](Id self, Sel) { return static_cast<Class*>(self); });
  defineMethod<Class*()>(o, "class", [](Id self, Sel) { return self->isa(); });
  defineMethod<Id()>(o, "init", [](Id self, Sel) { return self; });
  defineMethod<unsigned long()>(o, "retainCount", [](Id self, Sel) {
    // A literal or a class answers the largest count, as the phone's do.
    return self->immortal() ? ~0UL : static_cast<unsigned long>(self->retainCount());
  });
  defineMethod<Id()>(o, "autorelease", [&rt](Id self, Sel) { return rt.autorelease(self); });
  defineMethod<Id()>(o, "retain", [](Id self, Sel) {
    self->retain();
    return self;
  });
  defineMethod<void()>(o, "release", [](Id self, Sel) { self->release(); });
  // The root of every dealloc: what the object holds is released and its memory freed.
  defineMethod<void()>(o, "dealloc", [&rt](Id self, Sel) { rt.deallocate(self); });
  defineMethod<bool(Sel)>(o, "respondsToSelector:", [](Id self, Sel, Sel s) {
    return self->isa()->lookup(s) != nullptr;
  });
  defineMethod<bool(Class*)>(o, "isKindOfClass:", [](Id self, Sel, Class* cls) {
    return cls && self->isa()->isSubclassOf(cls);
  });
  defineMethod<void(Sel, Id, double)>(
      o,
      "performSelector:withObject:afterDelay:", [&p](Id self, Sel, Sel s, Id object, double delay) {
        ProcessPlatform& pp = platformOf(p);
        auto fire = std::make_shared<uint64_t>(0);
        const int64_t due = p.world().now_ns() + secondsToNs(delay);
        const uint64_t record = logScheduled(p, TimerKind::Perform, self, s, due);
        // The request keeps its target and object until it has run or is cancelled.
        self->retain();
        if (object) object->retain();
        *fire = p.world().schedule(p, due, nullptr, [&p, self, s, object, fire, record] {
          auto& list = platformOf(p).performs;
          list.erase(std::remove_if(list.begin(), list.end(),
                                    [&](const PerformRequest& r) { return r.event == *fire; }),
                     list.end());
          logFired(p.world(), record);
          sendWithObject(self, s, object);
          self->release();
          if (object) object->release();
        });
        pp.performs.push_back(PerformRequest{*fire, self, s, object, record});
      });
  defineMethod<void(Id, Sel, Id)>(
      meta, "cancelPreviousPerformRequestsWithTarget:selector:object:",
      [&p](Id, Sel, Id target, Sel s, Id object) {
        auto& list = platformOf(p).performs;
        std::vector<PerformRequest> cancelled;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const PerformRequest& r) {
                                    const bool match =
                                        r.target == target && r.selector == s && r.object == object;
                                    if (match) cancelled.push_back(r);
                                    return match;
                                  }),
                   list.end());
        for (const auto& r : cancelled) {
          p.world().cancel(r.event);
          logCancelled(p.world(), r.record, "cancelPreviousPerformRequests");
          // What the request kept goes after the list no longer names it: a dealloc may
          // cancel requests of its own.
          r.target->release();
          if (r.object) r.object->release();
        }
      });
}

void defineCollections(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* ht = rt.defineClass("NSHashTable", ns);
  ht->setFactory([](Class* c) { return std::make_unique<HashTableObject>(c); });
  defineMethod<Id()>(ht, "allObjects", [](Id self, Sel) {
    return makeArray(static_cast<HashTableObject*>(self)->items);
  });
  // A table made with alloc/init holds its objects strongly: it retains what it adds.
  defineMethod<void(Id)>(ht, "addObject:", [](Id self, Sel, Id o) {
    auto& v = static_cast<HashTableObject*>(self)->items;
    if (o && std::find(v.begin(), v.end(), o) == v.end()) {
      o->retain();
      v.push_back(o);
    }
  });
  defineMethod<void(Id)>(ht, "removeObject:", [](Id self, Sel, Id o) {
    auto& v = static_cast<HashTableObject*>(self)->items;
    auto it = std::find(v.begin(), v.end(), o);
    if (it == v.end()) return;
    v.erase(it);
    o->release();
  });
}

// The shortest interval the phone gives a timer: asked for zero or less, it takes 0.1 ms, so a
// repeating timer never fires over and over at one instant.
constexpr int64_t kShortestRepeat_ns = 100'000;

// The run loop fires the timer at `due`. A one-shot timer is invalidated first and then let go;
// a repeating one stays valid and held, and unless its own firing invalidated it, is due again an
// interval later, each firing logged as a timer of its own.
void scheduleFiring(Process& p, TimerObject* timer, int64_t due) {
  timer->event = p.world().schedule(p, due, nullptr, [&p, timer, due] {
    // Only an over-release can have freed a timer its run loop still holds.
    if (timer->deallocated()) crashOnDeallocated(timer, sel("fire"));
    if (!timer->repeats) {
      timer->valid = false;
      logFired(p.world(), timer->record);
      sendWithObject(timer->target, timer->selector, timer);
      timer->releaseTarget();
      timer->release();
      return;
    }
    logFired(p.world(), timer->record);
    // Held across its own firing, so that invalidating it there frees nothing under this call.
    timer->retain();
    sendWithObject(timer->target, timer->selector, timer);
    if (timer->valid) {
      const int64_t next =
          due + std::max<int64_t>(kShortestRepeat_ns, secondsToNs(timer->interval_s));
      timer->record = logScheduled(p, TimerKind::Timer, timer->target, timer->selector, next);
      scheduleFiring(p, timer, next);
    }
    timer->release();
  });
}

void defineTimer(Process& p) {
  Runtime& rt = p.runtime();
  Class* t = rt.defineClass("NSTimer", rt.getClass("NSObject"));
  t->setFactory([](Class* c) { return std::make_unique<TimerObject>(c); });
  defineMethod<Id(double, Id, Sel, Id, bool)>(
      t->isa(), "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:",
      [&p, t](Id, Sel, double interval, Id target, Sel s, Id userInfo, bool repeats) {
        auto* timer = static_cast<TimerObject*>(p.runtime().createInstance(t));
        timer->interval_s = interval;
        timer->repeats = repeats;
        // A valid timer keeps its target and user info; the run loop keeps the timer.
        if (target) target->retain();
        if (userInfo) userInfo->retain();
        timer->target = target;
        timer->selector = s;
        timer->userInfo = userInfo;
        timer->valid = true;
        timer->retain();
        const int64_t due = p.world().now_ns() +
                            (repeats ? std::max<int64_t>(kShortestRepeat_ns, secondsToNs(interval))
                                     : secondsToNs(interval));
        timer->record = logScheduled(p, TimerKind::Timer, target, s, due);
        scheduleFiring(p, timer, due);
        return p.runtime().autorelease(timer);
      });
  defineMethod<void()>(t, "invalidate", [&p](Id self, Sel) {
    auto* timer = static_cast<TimerObject*>(self);
    if (!timer->valid) return;
    timer->valid = false;
    p.world().cancel(timer->event);
    logCancelled(p.world(), timer->record, "invalidate");
    // The run loop lets go of the timer, and the timer of its target, as the phone's do.
    timer->releaseTarget();
    timer->release();
  });
  defineMethod<bool()>(t, "isValid",
                       [](Id self, Sel) { return static_cast<TimerObject*>(self)->valid; });
}

Id singleton(Process& p, Id ProcessPlatform::*field, const char* className) {
  ProcessPlatform& pp = platformOf(p);
  if (!(pp.*field)) {
    pp.*field = p.runtime().createInstance(p.runtime().getClass(className));
    p.runtime().disown(pp.*field);
  }
  return pp.*field;
}

void defineDeviceClasses(Process& p) {
  Runtime& rt = p.runtime();
  Class* ns = rt.getClass("NSObject");
  Class* dev = rt.defineClass("UIDevice", ns);
  defineMethod<Id()>(dev->isa(), "currentDevice",
                     [&p](Id, Sel) { return singleton(p, &ProcessPlatform::device, "UIDevice"); });
  defineMethod<Id()>(dev, "systemVersion",
                     [&p](Id, Sel) { return makeString(p.world().info().systemVersion); });
  // A device that does not answer userInterfaceIdiom has no such method at all.
  if (p.world().info().idiom)
    defineMethod<int64_t()>(dev, "userInterfaceIdiom",
                            [&p](Id, Sel) { return int64_t(p.world().info().idiom.value_or(0)); });
  Class* scr = rt.defineClass("UIScreen", ns);
  defineMethod<Id()>(scr->isa(), "mainScreen",
                     [&p](Id, Sel) { return singleton(p, &ProcessPlatform::screen, "UIScreen"); });
  defineMethod<CGRect()>(scr, "bounds", [&p](Id, Sel) {
    return ios::CGRectMake(0, 0, p.world().info().screenWidth, p.world().info().screenHeight);
  });
  Class* fm = rt.defineClass("NSFileManager", ns);
  defineMethod<Id()>(fm->isa(), "defaultManager", [&p](Id, Sel) {
    return singleton(p, &ProcessPlatform::fileManager, "NSFileManager");
  });
  defineMethod<bool(Id)>(fm, "fileExistsAtPath:", [&p](Id, Sel, Id path) {
    const std::string* text = stringOf(path);
    return text && p.world().root().exists(*text);
  });
  // The application class; each app sets its application object with setSharedApplication.
  Class* app = rt.defineClass("UIApplication", ns);
  defineMethod<Id()>(app->isa(), "sharedApplication",
                     [&p](Id, Sel) { return platformOf(p).application; });
}

}  // namespace

Id makeArray(std::vector<Id> items) {
  Runtime& rt = currentProcess().runtime();
  auto* a = static_cast<ArrayObject*>(rt.createInstance(rt.getClass("NSArray")));
  for (Id item : items)
    if (item) item->retain();
  a->items = std::move(items);
  return rt.autorelease(a);
}

void HashTableObject::releaseHeld() {
  std::vector<Id> held;
  held.swap(items);
  for (Id o : held) o->release();
}

void TimerObject::releaseTarget() {
  Id t = target, u = userInfo;
  target = nullptr;
  userInfo = nullptr;
  if (t) t->release();
  if (u) u->release();
}

void TimerObject::releaseHeld() { releaseTarget(); }

void setSharedApplication(Process& p, Id app) { platformOf(p).application = app; }

void installPlatformClasses(Process& p) {
  defineNSObject(p);
  defineCollections(p.runtime());
  installValueClasses(p);
  defineTimer(p);
  defineDeviceClasses(p);
}

DispatchQueue* dispatch_get_main_queue() {
  static DispatchQueue main;
  return &main;
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns) {
  const int64_t base =
      when == DISPATCH_TIME_NOW ? currentProcess().world().now_ns() : int64_t(when);
  return dispatch_time_t(std::max<int64_t>(0, base + delta_ns));
}

void dispatch_after(dispatch_time_t when, DispatchQueue* /*queue*/, dispatch_block_t block,
                    const char* fromFunction, const char* fromFile, int fromLine) {
  Process& p = currentProcess();
  const ImageInstance* image = currentContext().image;
  const uint64_t record =
      !p.world().timers().keeping()
          ? 0
          : logScheduled(p, TimerKind::Block, image ? image->name : "device", "",
                         blockLabel(fromFunction), blockSite(fromFile, fromLine), int64_t(when));
  p.world().schedule(p, int64_t(when), image, [&p, record, block = std::move(block)] {
    logFired(p.world(), record);
    block();
  });
}

namespace {

// The last parse of each of a few files: settings are read at every use and seldom change, so a
// read whose bytes are the same as last time reuses that parse instead of parsing again. The
// bytes are compared whole, so a changed file is always parsed afresh.
struct ParsedFile {
  std::string bytes;
  std::shared_ptr<const PDict> dict;  // null when the bytes are no dictionary
};
constexpr size_t kParsedFilesKept = 8;
std::mutex parsedMutex;
std::map<std::string, std::shared_ptr<const ParsedFile>> parsedFiles;  // by host path

std::shared_ptr<const PDict> parseDictionary(const std::string& bytes, size_t maxBytes) {
  auto value = parsePlist(bytes, maxBytes);
  if (!value || !value->dict()) return nullptr;
  return std::make_shared<const PDict>(*value->dict());
}

// errno's name, for the trace: the same on every host, unlike the message.
std::string errorName(const std::error_code& error) {
  switch (error.value()) {
    case ENOSPC:
      return "ENOSPC";
    case EIO:
      return "EIO";
    case EISDIR:
      return "EISDIR";
    case ENOTDIR:
      return "ENOTDIR";
    case EACCES:
      return "EACCES";
    case EPERM:
      return "EPERM";
    case EROFS:
      return "EROFS";
    case EDQUOT:
      return "EDQUOT";
    case ENOENT:
      return "ENOENT";
    case EEXIST:
      return "EEXIST";
    case ENAMETOOLONG:
      return "ENAMETOOLONG";
    default:
      return "errno " + std::to_string(error.value());
  }
}

}  // namespace

std::shared_ptr<const PDict> sharedDictionaryAtPath(const DeviceRoot& root,
                                                    const std::string& path) {
  // The readers' size limit is applied to the file's size, before any of it is read.
  auto bytes = root.read(path, root.plistLimit());
  if (!bytes) return nullptr;
  // Keyed by where the file is on the host: two devices' roots hold different files at the same
  // device path.
  const std::string key = root.folder().string() + '\0' + path;
  std::shared_ptr<const ParsedFile> last;
  {
    std::lock_guard lock(parsedMutex);
    auto it = parsedFiles.find(key);
    if (it != parsedFiles.end()) last = it->second;
  }
  if (last && last->bytes == *bytes) return last->dict;
  auto parsed = std::make_shared<ParsedFile>();
  parsed->dict = parseDictionary(*bytes, root.plistLimit());
  parsed->bytes = std::move(*bytes);
  std::shared_ptr<const PDict> result = parsed->dict;
  std::lock_guard lock(parsedMutex);
  if (parsedFiles.size() >= kParsedFilesKept && !parsedFiles.count(key)) parsedFiles.clear();
  parsedFiles[key] = std::move(parsed);
  return result;
}

std::optional<PDict> dictionaryAtPath(const DeviceRoot& root, const std::string& path) {
  auto dict = sharedDictionaryAtPath(root, path);
  if (!dict) return std::nullopt;
  return *dict;
}

std::optional<PDict> dictionaryWithContentsOfFile(const std::string& path) {
  return dictionaryAtPath(currentProcess().world().root(), path);
}

bool writeToFile(const PDict& dict, const std::string& path, bool atomically) {
  World& w = currentProcess().world();
  Json args{{"path", path}, {"atomically", atomically}};
  // A file the readers would refuse is never written: every reader would take it for no file at
  // all, and the next change would start from an empty dictionary.
  XmlFile file = toXmlPlistFile(PValue(dict), w.root().plistLimit());
  std::string error = file.problem;
  std::string syncError;
  if (error.empty()) {
    // The write is always whole-file; with `atomically` it is also a single replacing step,
    // which is the only way this system writes.
    std::error_code ec;
    if (!w.root().writeAtomically(path, file.xml, ec))
      error = errorName(ec);
    else if (ec)
      // The file holds the change, so the write answers yes (and the change is announced, so
      // that every reader agrees); that the folder was not flushed shows in the trace.
      syncError = errorName(ec);
  }
  args["ok"] = error.empty();
  if (!error.empty()) args["error"] = error;
  if (!syncError.empty()) args["syncError"] = syncError;
  w.recordOp("writeToFile:atomically:", std::move(args));
  return error.empty();
}

}  // namespace host
