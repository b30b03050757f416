// What the sensor path costs on the simulated phone, in the unit the speed goals use: one cached
// message send (see runtime_bench.cpp). One sensor event through the intake and the recogniser
// with a kept settings copy, and one whole single tap with the trace written out.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "package/package.h"
#include "sim/device.h"

namespace {

constexpr int64_t kMs = 1000000;

// A phone with the package installed and a settings file of the usual keys; with `kept`, the
// plug-in has been told of a change once, so its at-use look-ups use the kept copy. With
// `vibrate`, every touch-down vibrates, as with the default settings: the media server's plug-in
// reads the settings file for the strength at each one.
struct Phone {
  std::filesystem::path folder;
  sim::Device device;

  static sim::DeviceConfig config(int doubleTapAction = 6, bool vibrate = false) {
    sim::DeviceConfig c;
    c.info.systemVersion = "9.3.5";
    const host::PDict settings{{"tactora_enabled", true},
                               {"vibrate", vibrate},
                               {"tactora.intensity", 40.0},
                               {"quickunlock", false},
                               {"doubletap.slider", 0.2},
                               {"tactora.single", 1},
                               {"tactora.double", doubleTapAction},
                               {"tactora.tapandhold", 1},
                               {"tactora.onetaphold", 2},
                               {"passcode_unlock", true},
                               {"override_vibrate", 1},
                               {"tactora.qu.time", 7200.0}};
    c.files["/var/mobile/Library/Preferences/com.brindlefox.tactora.plist"] =
        host::toXmlPlist(host::PValue(settings));
    const sim::Package p = tactora::installablePackage();
    for (const auto& [path, contents] : p.files) c.files.emplace(path, contents);
    return c;
  }

  Phone(const char* name, bool kept, int doubleTapAction = 6, bool vibrate = false)
      : folder(std::filesystem::temp_directory_path() / name),
        device(config(doubleTapAction, vibrate), folder) {
    device.world().root().claim();  // as tactora-sim claims the root it runs on
    for (const auto& image : tactora::installablePackage().images) device.registerImage(image);
    device.boot();
    if (kept) device.postDarwin("tc8_setting_updated");
  }
  ~Phone() { std::filesystem::remove_all(folder); }
};

// The intake's replaced method, sent as SpringBoard sends it: down and up alternate, so every
// event runs the recogniser (the hold timer started at a down is cancelled at the up, the tap
// timer started at the up is cancelled at the next down) and every second lift is a double tap.
// The argument is the double tap's action code: 7 binds no action, so the figure is the intake
// and the recogniser alone (the double tap is still recognised and dispatched); 6 adds what the
// bound reachability action costs SpringBoard, as a whole gesture's benchmark does.
void BM_SensorEventThroughIntake(benchmark::State& state) {
  Phone phone("tactora-bench-intake", true, static_cast<int>(state.range(0)));
  host::Process& sb = *phone.device.world().process("SpringBoard");
  host::Id trigger = nullptr;
  host::Id monitor = nullptr;
  sb.run([&] {
    monitor = host::send<host::Id()>(host::objc_getClass("SBUIBiometricEventMonitor"),
                                     host::sel("sharedInstance"));
    trigger = host::send<host::Id()>(
        host::send<host::Id()>(host::objc_getClass("SBReachabilityTrigger"), host::sels::alloc()),
        host::sels::init());
  });
  const host::Sel event = host::sel("biometricEventMonitor:handleBiometricEvent:");
  // As tactora-sim runs: records are made and handed on as they happen, and kept only when an
  // expectation reads them; a trace that kept every record of millions of events would measure
  // its own growth.
  phone.device.world().trace().keepNone();
  host::ContextScope scope(&sb, nullptr);
  int64_t code = 1;
  for (auto _ : state) {
    // Each event is a turn of SpringBoard's run loop, with its autorelease pool.
    host::withAutoreleasePool(
        sb.runtime(), [&] { host::send<void(host::Id, int64_t)>(trigger, event, monitor, code); });
    code = 1 - code;
  }
}
BENCHMARK(BM_SensorEventThroughIntake)->Arg(7)->Arg(6);

// A whole single tap on the device: down, up, and the tap window running out into a home press
// that SpringBoard handles; the trace rendered as text as each record is made, as tactora-sim
// writes it, and no record kept (a run keeps only those its expectations read).
class TextSink : public host::TraceSink {
 public:
  void record(const host::TraceRecord& r) override { recordMade(r); }
  void recordMade(const host::TraceRecordView& r) override {
    host::appendText(text_, r);
    text_ += '\n';
    benchmark::DoNotOptimize(text_);
    text_.clear();
  }

 private:
  std::string text_;
};

void oneTapPerIteration(benchmark::State& state, bool kept, bool vibrate = false) {
  Phone phone(vibrate ? "tactora-bench-tap-vibrating"
              : kept  ? "tactora-bench-tap-kept"
                      : "tactora-bench-tap",
              kept, 6, vibrate);
  TextSink sink;
  host::Trace& trace = phone.device.world().trace();
  trace.keepNone();
  trace.addSink(sink);
  for (auto _ : state) {
    const int64_t t = phone.device.now_ns();
    phone.device.fingerDown();
    phone.device.runUntil(t + 100 * kMs);
    phone.device.fingerUp();
    phone.device.runUntil(t + 1000 * kMs);
  }
  trace.removeSink(sink);
}
void BM_OneSingleTapTraceWritten(benchmark::State& state) { oneTapPerIteration(state, false); }
void BM_OneSingleTapTraceWrittenKeptCopy(benchmark::State& state) {
  oneTapPerIteration(state, true);
}
// The same tap vibrating at its touch-down, as it does with the default settings.
void BM_OneSingleTapVibrating(benchmark::State& state) { oneTapPerIteration(state, true, true); }
BENCHMARK(BM_OneSingleTapTraceWritten);
BENCHMARK(BM_OneSingleTapTraceWrittenKeptCopy);
BENCHMARK(BM_OneSingleTapVibrating);

}  // namespace
