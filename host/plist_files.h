// What the engine's property-list reader and writer share: libplist's ownership of a tree, the
// nesting both file forms are held to, the UTF-8 rule for text, and the shape checks that run
// before libplist reads a file. Inside the engine only; plist.h is the public face.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>

namespace host::plist_detail {

// Real property lists nest a handful of levels; this keeps every recursion short.
inline constexpr size_t kMaxDepth = 256;

// libplist frees a whole tree when it goes out of scope, whatever happens in between.
struct PlistDeleter {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// The length of the well-formed UTF-8 sequence starting at text[i], or 0 if there is none there
// (stray continuation bytes, overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8SequenceAt(std::string_view text, size_t i);
bool isUtf8(std::string_view text);

// Whether libplist may read these bytes of a binary / XML file: a finite tree within kMaxDepth
// (and, for a binary file, within a budget of the tree it expands into). See plist_shape.cpp.
bool binaryShapeIsSafe(std::string_view bytes);
bool xmlShapeIsSafe(std::string_view text);

}  // namespace host::plist_detail
