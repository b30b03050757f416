// A message send through the runtime's cached look-up, against a direct call of the same C++
// callable that the method wraps; and the life of an object, alloc to its free.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/world.h"

using namespace host;

namespace {

struct Fixture {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "tactora-bench-runtime";
  World world{DeviceInfo{}, folder};
  Process& proc = world.addProcess("SpringBoard", "com.apple.springboard");
  std::function<int64_t(Id, Sel, int64_t)> body = [](Id, Sel, int64_t v) { return v + 1; };
  Id obj = nullptr;

  Fixture() {
    proc.run([&] {
      Class* c = proc.runtime().defineClass("Counter", objc_getClass("NSObject"));
      // A few other methods, so the look-up is not trivially the only entry.
      for (int i = 0; i < 32; ++i) defineMethod<void()>(c, "m" + std::to_string(i), [](Id, Sel) {});
      defineMethod<int64_t(int64_t)>(c, "add:", body);
      obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    });
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

void BM_CachedMessageSend(benchmark::State& state) {
  Fixture f;
  const Sel add = sel("add:");
  ContextScope scope(&f.proc, nullptr);
  int64_t v = 0;
  for (auto _ : state) {
    v = send<int64_t(int64_t)>(f.obj, add, v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_CachedMessageSend);

void BM_DirectCallOfTheSameCallable(benchmark::State& state) {
  Fixture f;
  const Sel add = sel("add:");
  int64_t v = 0;
  for (auto _ : state) {
    v = f.body(f.obj, add, v);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_DirectCallOfTheSameCallable);

// alloc, init and release of a plain object, each by message: after the first few thousand, each
// new object takes the memory of one freed as many frees before.
void BM_MakeAndReleaseAnObject(benchmark::State& state) {
  Fixture f;
  const Sel release = sel("release");
  ContextScope scope(&f.proc, nullptr);
  Class* c = objc_getClass("NSObject");
  for (auto _ : state) {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    send<void()>(obj, release);
  }
}
BENCHMARK(BM_MakeAndReleaseAnObject);

}  // namespace
