// The plug-in's shorthand for the object runtime: the contract's types in the plug-in's
// namespace, selectors by name, the one way the plug-in holds a reference, and the readings of
// settings values that test an object's kind before asking it for a number.
#pragma once

#include <ios/objc.h>

#include "plugin_common/held.h"
#include "plugin_common/selector.h"
#include "springboard/variant.h"

namespace tactora::TACTORA_NS {

using ios::Class;
using ios::id;
using ios::nil;
using ios::SEL;

// The selector of a name known only at run time.
inline SEL sel(const char* name) { return ios::sel_registerName(name); }

// "name"_sel, the selector of a literal name, registered once for each name.
using common::operator""_sel;

// Every object the plug-in keeps across calls is a Held: one owned reference.
using common::Held;

// A class by name, remembered in `slot` once found; a class not found is looked up again.
Class cachedClass(Class& slot, const char* name);

// `[[cls alloc] init]`: an object the caller owns.
id newObject(Class cls);

// The object is an NSTimer (or nil answers false).
bool isTimer(id object);

// A settings value read as a switch, a whole number or a real. Only NSNumber and NSString answer
// these readings; any other kind (data, a date, a list) reads as false or 0.
bool boolOf(id value);
int intOf(id value);
float floatOf(id value);

}  // namespace tactora::TACTORA_NS
