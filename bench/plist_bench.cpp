// Reading a plug-in's settings file from the phone's disk, as the plug-in does each time it
// reloads its preferences: DeviceRoot::read followed by parsePlist, for each file form.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/device_root.h"
#include "host/plist.h"

namespace {

namespace fs = std::filesystem;

// Both files sit in the one phone folder and hold the same settings, one as XML and one as a
// binary plist.
constexpr const char* kXmlPath = "/var/mobile/Library/Preferences/com.tactora.settings.plist";
constexpr const char* kBinaryPath = "/var/mobile/Library/Preferences/com.tactora.binary.plist";

// Twenty entries: BM_ReadSettings checks that exactly 20 read back, so adding or removing a key
// means changing that count too.
host::PValue settings() {
  return host::PDict{
      {"tactora_enabled", true},
      {"vibrate", true},
      {"tactora.intensity", 40.0},
      {"tactora.single", 1},
      {"tactora.double", 2},
      {"tactora.hold", 3},
      {"tactora.hold_delay", 0.6},
      {"tactora.double_window", 0.3},
      {"tactora.lockscreen", true},
      {"tactora.in_apps", true},
      {"tactora.keyboard", false},
      {"tactora.sound", "Tock"},
      {"tactora.pattern", "pulse"},
      {"tactora.min_interval", 0.05},
      {"tactora.version", "1.2.0"},
      {"tactora.launch_count", 17},
      {"tactora.disabled_apps", host::PArray{"com.example.game", "com.example.camera"}},
      {"tactora.last_update", host::PDate{756000000}},
      {"tactora.debug", false},
      {"tactora.feedback_strength", host::PFloat{0.8f}},
  };
}

// One phone folder for the whole run, holding the same settings in both forms; removed at exit.
struct Phone {
  // The process id in the name keeps two runs at once from sharing a folder.
  fs::path folder =
      fs::temp_directory_path() / ("tactora-plist-bench-" + std::to_string(::getpid()));
  host::DeviceRoot root{folder};
  // Members are initialised in declaration order, so `root` exists before these writes; `&&` skips
  // the binary write if the XML one fails.
  bool ready = root.writeAtomically(kXmlPath, host::toXmlPlist(settings())) &&
               root.writeAtomically(kBinaryPath, host::toBinaryPlist(settings()));
  ~Phone() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// A function-local static is built on the first benchmark's call, once per process, and destroyed
// at exit, which removes the folder.
Phone& phone() {
  static Phone p;
  return p;
}

void BM_ReadSettings(benchmark::State& state, const char* path) {
  const Phone& p = phone();
  if (!p.ready) {
    state.SkipWithError("could not write the settings file");
    return;
  }
  // Untimed check: a file that is missing or does not parse to a 20-key dictionary skips the
  // benchmark instead of timing a failed parse.
  const auto check = host::parsePlist(p.root.read(path).value_or(""));
  if (!check || !check->dict() || check->dict()->size() != 20) {
    state.SkipWithError("the settings file does not read back");
    return;
  }
  for (auto _ : state) {
    // Each iteration times both the disk read and the parse.
    auto bytes = p.root.read(path);
    auto value = host::parsePlist(bytes.value_or(""));
    benchmark::DoNotOptimize(value);
  }
}

// Registered as BM_ReadSettings/xml and BM_ReadSettings/binary, each passing its path as the extra
// argument.
BENCHMARK_CAPTURE(BM_ReadSettings, xml, kXmlPath);
BENCHMARK_CAPTURE(BM_ReadSettings, binary, kBinaryPath);

}  // namespace
