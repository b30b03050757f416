// The cost of reading the settings file at each use: a plain read of the file on the host
// (std::ifstream) against the same read through the device root, and the at-use look-up
// (dictionaryAtPath) of a file that has not changed against reading its bytes. Each for a
// 20-key settings file and for 4 MiB files (one large value; many per-app keys).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/device_root.h"
#include "host/foundation.h"
#include "host/message.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/values.h"
#include "host/world.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSmall = "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";
constexpr const char* kLargeValue = "/var/mobile/Library/Preferences/large-value.plist";
constexpr const char* kManyKeys = "/var/mobile/Library/Preferences/many-keys.plist";
constexpr size_t kLargeBytes = size_t{4} << 20;

host::PDict twentyKeys() {
  host::PDict d;
  for (const char* key : {"tactora_enabled", "vibrate", "quickunlock", "quickwake",
                          "passcode_unlock", "screenshot_sound", "TC-com.apple.mobilesafari",
                          "TC-com.apple.camera", "TC-com.apple.Maps", "TC-com.example.game"})
    d[key] = true;
  d["tactora.intensity"] = 40.0;
  d["doubletap.slider"] = 0.2;
  d["tactora.single"] = 1;
  d["tactora.double"] = 3;
  d["tactora.hold"] = 2;
  d["tactora.taphold"] = 4;
  d["tactora.onetaphold"] = 2;
  d["tactora.version"] = "1.2.0";
  d["tactora.note"] = "soft home button";
  d["tactora.launch_count"] = 17;
  return d;
}

// 20 keys, one of them a data value that brings the XML file to about 4 MiB.
host::PDict largeValue() {
  host::PDict d = twentyKeys();
  d.erase("tactora.note");
  d["tactora.note"] = host::PData{std::vector<uint8_t>(kLargeBytes * 3 / 4 - 4096, 0x42)};
  return d;
}

// About 4 MiB of per-app switches.
host::PDict manyKeys() {
  host::PDict d = twentyKeys();
  for (int i = 0; host::toXmlPlist(host::PValue(d)).size() < kLargeBytes; ++i)
    for (int j = 0; j < 10000; ++j)
      d["TC-com.example.app" + std::to_string(i) + "." + std::to_string(j)] = (j % 2) == 0;
  return d;
}

struct Phone {
  fs::path folder =
      fs::temp_directory_path() / ("tactora-settings-read-bench-" + std::to_string(::getpid()));
  host::DeviceRoot root{folder};
  bool ready = root.writeAtomically(kSmall, host::toXmlPlist(host::PValue(twentyKeys()))) &&
               root.writeAtomically(kLargeValue, host::toXmlPlist(host::PValue(largeValue()))) &&
               root.writeAtomically(kManyKeys, host::toXmlPlist(host::PValue(manyKeys())));
  ~Phone() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Phone& phone() {
  static Phone p;
  return p;
}

bool usable(benchmark::State& state, const char* path) {
  const Phone& p = phone();
  if (!p.ready || !host::dictionaryAtPath(p.root, path)) {
    state.SkipWithError("the settings file was not written or does not read back");
    return false;
  }
  state.counters["bytes"] = static_cast<double>(p.root.read(path).value_or("").size());
  return true;
}

void BM_PlainRead(benchmark::State& state, const char* path) {
  if (!usable(state, path)) return;
  const fs::path host = phone().folder / fs::path(path).relative_path();
  for (auto _ : state) {
    std::ifstream in(host, std::ios::binary | std::ios::ate);
    std::string data(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    benchmark::DoNotOptimize(data);
  }
}

void BM_RootRead(benchmark::State& state, const char* path) {
  if (!usable(state, path)) return;
  const host::DeviceRoot& root = phone().root;
  for (auto _ : state) {
    auto data = root.read(path, host::kMaxPlistBytes);
    benchmark::DoNotOptimize(data);
  }
}

void BM_AtUseLookup(benchmark::State& state, const char* path) {
  if (!usable(state, path)) return;
  const host::DeviceRoot& root = phone().root;
  for (auto _ : state) {
    auto dict = host::dictionaryAtPath(root, path);
    benchmark::DoNotOptimize(dict);
  }
}

// The look-up as a plug-in makes it: +[NSDictionary dictionaryWithContentsOfFile:], then one
// key's object. The dictionary shares the parse of unchanged bytes and makes a key's object only
// when asked, so the cost is reading the bytes and comparing them with the last parse's.
void BM_AtUseMessage(benchmark::State& state, const char* path) {
  if (!usable(state, path)) return;
  host::World world{host::DeviceInfo{}, phone().folder};
  host::Process& process = world.addProcess("SpringBoard", "com.apple.springboard");
  process.run([&] {
    host::Class* dictionary = host::objc_getClass("NSDictionary");
    const host::Id file = host::makeString(path);
    const host::Id key = host::makeString("tactora.single");
    const host::Sel read = host::sel("dictionaryWithContentsOfFile:");
    const host::Sel objectForKey = host::sel("objectForKey:");
    for (auto _ : state) {
      host::Id dict = host::send<host::Id(host::Id)>(dictionary, read, file);
      benchmark::DoNotOptimize(host::send<host::Id(host::Id)>(dict, objectForKey, key));
    }
  });
}

BENCHMARK_CAPTURE(BM_PlainRead, small, kSmall);
BENCHMARK_CAPTURE(BM_RootRead, small, kSmall);
BENCHMARK_CAPTURE(BM_AtUseLookup, small, kSmall);
BENCHMARK_CAPTURE(BM_AtUseMessage, small, kSmall);
BENCHMARK_CAPTURE(BM_PlainRead, large_value, kLargeValue);
BENCHMARK_CAPTURE(BM_RootRead, large_value, kLargeValue);
BENCHMARK_CAPTURE(BM_AtUseLookup, large_value, kLargeValue);
BENCHMARK_CAPTURE(BM_AtUseMessage, large_value, kLargeValue);
BENCHMARK_CAPTURE(BM_PlainRead, many_keys, kManyKeys);
BENCHMARK_CAPTURE(BM_RootRead, many_keys, kManyKeys);
BENCHMARK_CAPTURE(BM_AtUseLookup, many_keys, kManyKeys);
BENCHMARK_CAPTURE(BM_AtUseMessage, many_keys, kManyKeys);

}  // namespace
