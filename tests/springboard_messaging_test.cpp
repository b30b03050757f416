// The plug-in's selector shorthand: "name"_sel is registered once per name, and names of the same
// length are still told apart.
#include <gtest/gtest.h>

#include "host/sel.h"
#include "springboard/messaging.h"

namespace {

using namespace tactora::ios9;

SEL firstOf(bool pickAlloc) { return pickAlloc ? "alloc"_sel : "count"_sel; }

TEST(SelectorLiteral, IsTheRegisteredSelectorOfItsOwnName) {
  EXPECT_EQ("alloc"_sel, host::sel_registerName("alloc"));
  EXPECT_EQ("count"_sel, host::sel_registerName("count"));
  // Same length, different names: each literal has its own selector, every time it is asked.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(firstOf(true), firstOf(false));
    EXPECT_EQ(host::selName(firstOf(true)), "alloc");
    EXPECT_EQ(host::selName(firstOf(false)), "count");
  }
  EXPECT_EQ("tapTimerFired:"_sel, sel("tapTimerFired:"));
}

}  // namespace
