// Shared pieces of the runtime contract tests: a fixture that readies the backend, classes made
// at run time under names no other test uses, and a log of calls whose order a test can read.
#pragma once

#include <gtest/gtest.h>
#include <ios/encoding.h>
#include <ios/objc.h>

#include <string>
#include <vector>

#include "backend.h"

namespace contract {

class RuntimeContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contractBackendSetUp();
    calls().clear();
  }
  void TearDown() override { contractBackendTearDown(); }

 public:
  // The calls made by the test's methods, in order.
  static std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
  }
};

// A class name no earlier call answered: a real runtime keeps its classes for the whole run.
inline std::string uniqueName(const std::string& base) {
  static int serial = 0;
  return base + std::to_string(++serial);
}

inline ios::SEL sel(const char* name) { return ios::sel_registerName(name); }

inline ios::Class rootClass() { return ios::objc_getClass("NSObject"); }

// A subclass made and registered at run time, with instance methods added before registering.
inline ios::Class makeClass(const std::string& base, ios::Class superclass = nullptr) {
  ios::Class cls = ios::objc_allocateClassPair(superclass ? superclass : rootClass(),
                                               uniqueName(base).c_str(), 0);
  EXPECT_NE(cls, nullptr);
  return cls;
}

inline ios::Class registered(ios::Class cls) {
  ios::objc_registerClassPair(cls);
  return cls;
}

template <class Sig, class R, class... A>
bool addMethod(ios::Class cls, const char* name, R (*fn)(ios::id, ios::SEL, A...)) {
  return ios::class_addMethod(cls, sel(name), ios::imp(fn), ios::methodTypeEncoding<Sig>());
}

// An instance made the phone's way, released when the holder goes.
class Instance {
 public:
  explicit Instance(ios::Class cls)
      : obj_(ios::msgSend<ios::id()>(ios::msgSend<ios::id()>(cls, sel("alloc")), sel("init"))) {}
  ~Instance() { ios::msgSend<void()>(obj_, sel("release")); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ios::id get() const { return obj_; }

 private:
  ios::id obj_;
};

}  // namespace contract
