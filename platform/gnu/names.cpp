#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "bridge.h"

namespace ios::gnu {

std::string methodName(::Class cls, ::SEL sel) {
  const char* selector = ::sel_getName(sel);
  if (!cls) return selector;
  const bool meta = ::class_isMetaClass(cls);
  return std::string(meta ? "+[" : "-[") + ::class_getName(cls) + " " + selector + "]";
}

std::string typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace ios::gnu
