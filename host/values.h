// Foundation's value objects in a simulated process: NSString, NSNumber, NSData, NSDate,
// NSArray and NSDictionary (and their mutable forms), and their conversion to and from the
// engine's property-list values. A dictionary read from a file keeps the parsed tree and makes
// the object of a key only when that key is asked for.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/object.h"
#include "host/plist.h"

namespace host {

class Process;

// NSString, NSNumber (a boolean, integer, real or 32-bit float), NSData, NSDate: one value.
class ValueObject final : public Object {
 public:
  using Object::Object;
  PValue value;
  Json describe() const override;
};

// NSArray / NSMutableArray.
class ArrayObject : public Object {
 public:
  using Object::Object;
  std::vector<Id> items;  // each retained while held
  Json describe() const override;
  void releaseHeld() override;
};

// NSDictionary / NSMutableDictionary, keyed by string.
class DictionaryObject : public Object {
 public:
  using Object::Object;
  // The object for `key`, made from the parsed tree on first request; null when absent.
  Id objectForKey(const std::string& key);
  void setObject(const std::string& key, Id value);
  void removeObject(const std::string& key);
  size_t count() const;
  std::vector<std::string> keys() const;
  // Keys not made into objects yet, shared with the file's parse.
  std::shared_ptr<const PDict> backing;
  Json describe() const override;
  void releaseHeld() override;

 private:
  void materialise();
  std::map<std::string, Id> made_;
};

void installValueClasses(Process& process);

// The object of a property-list value in the running process, autoreleased, as a constructor
// other than alloc/new/copy answers it; the caller retains what it keeps.
Id toObject(const PValue& value);
Id makeString(const std::string& text);
// The value an object holds; nothing for an object no property list can hold.
std::optional<PValue> toValue(Id object);
// The text of an NSString; null for anything else.
const std::string* stringOf(Id object);

}  // namespace host
