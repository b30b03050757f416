// tactora-memory-run N [TRACE_FILE]: N gestures (single taps, double taps and holds in turn,
// spread over ten virtual days) on a simulated iOS 9 phone with the package installed, driven
// directly rather than from a scenario file, so that what grows with N is the simulator's own
// memory and not the input's. With TRACE_FILE the trace is written there as text as it is
// recorded; either way no record is kept in memory. Prints the live objects of every process at
// a tenth of the run and at its end; scripts/memory-bench.sh measures the peak memory around it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/plist.h"
#include "host/process.h"
#include "host/trace.h"
#include "package/package.h"
#include "sim/device.h"

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kTenDays_ns = 864000LL * 1000 * kMs;

class TextFile : public host::TraceSink {
 public:
  explicit TextFile(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  void record(const host::TraceRecord& r) override { recordMade(r); }
  void recordMade(const host::TraceRecordView& r) override { out_ << host::toText(r) << '\n'; }
  bool ok() const { return bool(out_); }

 private:
  std::ofstream out_;
};

size_t liveObjects(sim::Device& device) {
  size_t n = 0;
  for (const auto& p : device.world().processes()) n += p->runtime().liveObjects().size();
  return n;
}

sim::DeviceConfig phone() {
  sim::DeviceConfig c;
  c.info.systemVersion = "9.3.5";
  for (const auto& [path, contents] : tactora::installablePackage().files)
    c.files.emplace(path, contents);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tactora-memory-run N [TRACE_FILE]\n");
    return 2;
  }
  const long n = std::strtol(argv[1], nullptr, 10);
  if (n <= 0) {
    std::fprintf(stderr, "tactora-memory-run: N must be a positive number\n");
    return 2;
  }
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tactora-memory-run-" + std::to_string(::getpid()));
  int status = 0;
  {
    sim::Device device(phone(), root);
    for (const auto& image : tactora::installablePackage().images) device.registerImage(image);
    host::Trace& trace = device.world().trace();
    trace.keepNone();
    std::unique_ptr<TextFile> file;
    if (argc == 3) {
      file = std::make_unique<TextFile>(argv[2]);
      trace.addSink(*file);
    }
    device.boot();
    const int64_t step = kTenDays_ns / n;
    for (long i = 0; i < n; ++i) {
      const int64_t t = 1000 * kMs + i * step;
      device.runUntil(t);
      device.fingerDown();
      switch (i % 3) {
        case 0:
          device.runUntil(t + 100 * kMs);
          device.fingerUp();
          break;
        case 1:
          device.runUntil(t + 100 * kMs);
          device.fingerUp();
          device.runUntil(t + 200 * kMs);
          device.fingerDown();
          device.runUntil(t + 250 * kMs);
          device.fingerUp();
          break;
        default:
          device.runUntil(t + 800 * kMs);
          device.fingerUp();
          break;
      }
      if (i + 1 == n / 10)
        std::printf("live objects after %ld gestures: %zu\n", i + 1, liveObjects(device));
    }
    device.runUntil(device.now_ns() + 60000 * kMs);
    std::printf("live objects after %ld gestures: %zu\n", n, liveObjects(device));
    if (file) {
      trace.removeSink(*file);
      if (!file->ok()) {
        std::fprintf(stderr, "tactora-memory-run: cannot write %s\n", argv[2]);
        status = 2;
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return status;
}
