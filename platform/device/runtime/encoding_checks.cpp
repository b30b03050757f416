// The device backend's encoding rules, checked by the compiler (nothing here can run the images):
// a planted fault in encoding.h fails the device build.
#include <ios/encoding.h>

namespace ios::detail {
namespace {

constexpr bool shapeIs(const char* types, const char* want) {
  char out[64] = {};
  methodShape(types, out, sizeof out);
  return sameEncoding(out, want);
}

struct Unknown;

// Methods as the plug-ins declare them, encoded as the phone's compiler writes them.
static_assert(sameEncoding(methodTypeEncoding<void()>(), "v@:"));
static_assert(sameEncoding(methodTypeEncoding<void(id, long)>(), "v@:@q"));
static_assert(sameEncoding(methodTypeEncoding<bool(id, SEL, unsigned int)>(), "B@:@:I"));
static_assert(sameEncoding(methodTypeEncoding<id(id, ...)>(), "@@:@"));
static_assert(sameEncoding(methodTypeEncoding<void(const char*, double, Unknown*)>(), "v@:*d^v"));

// Instance variables: a typed object is an object; nothing else is loosened.
static_assert(ivarEncodingMatches("@\"NSHashTable\"", "@"));
static_assert(ivarEncodingMatches("@", "@"));
static_assert(!ivarEncodingMatches("@?", "@"));  // a block
static_assert(!ivarEncodingMatches("#", "@"));
static_assert(ivarEncodingMatches("B", "B"));
static_assert(!ivarEncodingMatches("C", "B"));  // unsigned char read as BOOL
static_assert(!ivarEncodingMatches("q", "i"));
static_assert(!ivarEncodingMatches(nullptr, "@"));

// What the hook log compares: offsets, qualifiers and class names aside.
static_assert(shapeIs("v24@0:8q16", "v@:q"));
static_assert(shapeIs("B32@0:8@\"NSString\"16@24", "B@:@@"));
static_assert(shapeIs("r*16@0:8", "*@:"));
static_assert(!shapeIs("v24@0:8i16", "v@:q"));
static_assert(!shapeIs("v32@0:8{CGRect=dddd}16", "v@:"));

}  // namespace
}  // namespace ios::detail
