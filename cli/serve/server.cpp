#include "cli/serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/serve/assets.h"
#include "cli/serve/session.h"

namespace serve {

namespace {

constexpr int kDefaultPort = 8417;
constexpr auto kTick = std::chrono::milliseconds(10);
constexpr size_t kMaxRequestBytes = 64 * 1024;

struct Options {
  int port = kDefaultPort;
  std::string variant;
  std::string record;
  std::string setup;
};

// The phone's virtual clock follows the wall clock from the moment the session starts, in whole
// milliseconds: a recording's times read as a person's are, and never finer than the device can
// be given.
class WallClock {
 public:
  int64_t now_ns() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 1'000'000;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The session with the clock, one caller at a time: inputs from several pages are taken in the
// order they get here, each at the time it is taken.
class Served {
 public:
  explicit Served(Session& session) : session_(session) {}

  template <class F>
  auto now(F&& f) {
    std::lock_guard lock(mutex_);
    const int64_t t = clock_.now_ns();
    session_.advanceTo(t);
    return f(session_, t);
  }

 private:
  std::mutex mutex_;
  Session& session_;
  WallClock clock_;
};

std::optional<std::string> readSetup(const std::string& path, std::string& problem) {
  std::error_code ec;
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (std::filesystem::is_directory(path, ec)) errno = EISDIR;
  if (!in || errno == EISDIR) {
    problem = path + ": cannot read the scenario: " + std::strerror(errno ? errno : ENOENT);
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeRecording(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return bool(out);
}

// Whether the recording's file can be written, checked before serving rather than after a
// session: a file that did not exist is not left behind.
bool canWrite(const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  std::ofstream probe(path, std::ios::binary | std::ios::app);
  const bool ok = bool(probe);
  probe.close();
  if (ok && !existed) std::filesystem::remove(path, ec);
  return ok;
}

void answer(httplib::Response& res, const Answer& a) {
  res.status = a.status;
  res.set_content(a.body, "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& problem) {
  answer(res, {status, host::Json{{"error", problem}}.dump()});
}

void routes(httplib::Server& http, Served& served, int port) {
  const std::vector<std::string> hosts = {"127.0.0.1:" + std::to_string(port),
                                          "localhost:" + std::to_string(port)};
  // Only pages of this address talk to the phone: another site's page reaching it through a name
  // that points here (DNS rebinding) names another host.
  http.set_pre_routing_handler([hosts](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    if (std::find(hosts.begin(), hosts.end(), host) != hosts.end())
      return httplib::Server::HandlerResponse::Unhandled;
    refuse(res, 403, "this server answers requests to http://" + hosts[0] + "/ only");
    return httplib::Server::HandlerResponse::Handled;
  });
  http.Get("/api/state", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(served.now([](Session& s, int64_t) { return s.stateJson(); }),
                    "application/json");
  });
  http.Post("/api/input", [&](const httplib::Request& req, httplib::Response& res) {
    // A JSON type cannot come from another site's plain form: such a post needs the browser's
    // permission first, which this server never gives.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
      return refuse(res, 415, "an input is sent as application/json");
    answer(res, served.now([&](Session& s, int64_t t) { return s.input(req.body, t); }));
  });
  http.Get("/api/timeline.svg", [&](const httplib::Request& req, httplib::Response& res) {
    double seconds = 10;
    if (req.has_param("seconds")) {
      const std::string text = req.get_param_value("seconds");
      char* end = nullptr;
      seconds = std::strtod(text.c_str(), &end);
      if (text.empty() || *end || !(seconds >= 1 && seconds <= 600))
        return refuse(res, 400, "'seconds' is a number from 1 to 600");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(served.now([&](Session& s, int64_t) { return s.timelineSvg(seconds); }),
                    "image/svg+xml");
  });
  http.Get("/api/recording.scn", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Disposition", "attachment; filename=\"tactora-session.scn\"");
    res.set_content(served.now([](Session& s, int64_t) { return s.recording(); }),
                    "text/plain; charset=utf-8");
  });
  http.Get("/api/trace.jsonl", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(served.now([](Session& s, int64_t) { return s.traceJsonLines(); }),
                    "application/x-ndjson");
  });
  // Everything else is one of the page's own files, or nothing.
  http.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
    const Asset* a = findAsset(req.path);
    if (!a) return refuse(res, 404, "no such page: " + req.path);
    res.set_content(std::string(a->body), std::string(a->type).c_str());
  });
}

// SIGINT and SIGTERM are taken by a thread of their own, which stops the server: whatever thread
// the signal would have hit, the stop happens at one place, outside any request.
class StopOnSignal {
 public:
  explicit StopOnSignal(httplib::Server& http) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, &http] {
      int signal = 0;
      sigwait(&signals_, &signal);
      if (!done_) std::cerr << "\ntactora-sim serve: stopping\n";
      http.stop();
    });
  }
  ~StopOnSignal() {
    done_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  sigset_t signals_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Runs the phone on between requests, so that timers fire on time.
class Ticker {
 public:
  explicit Ticker(Served& served)
      : thread_([this, &served] {
          std::unique_lock lock(mutex_);
          while (!stop_.wait_for(lock, kTick, [this] { return stopping_; }))
            served.now([](Session&, int64_t) { return 0; });
        }) {}
  ~Ticker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

int serveMain(int argc, char** argv, const sim::Package& package) {
  CLI::App app{
      "Serves the simulated phone to a browser on 127.0.0.1: press the sensor, change the "
      "settings, watch what Tactora does, and save the session as a scenario file.",
      "tactora-sim serve"};
  Options o;
  app.add_option("setup", o.setup,
                 "A scenario file whose set-up (and timeline) the phone starts from; without "
                 "one, a fresh phone with the package installed");
  app.add_option("--port", o.port, "The port on 127.0.0.1 (0: any free port)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--variant", o.variant, "The iOS version to run (8.4 or 9.3.5; default 9.3.5)");
  app.add_option("--record", o.record, "On exit, save the session as a scenario file here");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  std::string text, problem;
  if (!o.setup.empty()) {
    auto read = readSetup(o.setup, problem);
    if (!read) {
      std::cerr << problem << "\n";
      return 2;
    }
    text = *read;
  }
  if (!o.record.empty() && !canWrite(o.record)) {
    std::cerr << o.record << ": cannot write the recording: " << std::strerror(errno) << "\n";
    return 2;
  }
  std::optional<Session> session;
  try {
    session.emplace(setupScenario(text, o.setup.empty() ? "-" : o.setup, o.variant), package);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }

  httplib::Server http;
  http.set_payload_max_length(kMaxRequestBytes);
  // The library's default shares the port (SO_REUSEPORT) with any other server on it, which
  // would split one user's pages between two phones: a port in use must be refused instead.
  // SO_REUSEADDR alone still lets a restarted server have its port back at once.
  http.set_socket_options([](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const int port = o.port == 0                              ? http.bind_to_any_port("127.0.0.1")
                   : http.bind_to_port("127.0.0.1", o.port) ? o.port
                                                            : -1;
  if (port <= 0) {
    std::cerr << "tactora-sim serve: cannot listen on 127.0.0.1:" << o.port
              << " (in use? --port 0 takes any free port)\n";
    return 2;
  }
  Served served(*session);
  routes(http, served, port);
  int status = 0;
  {
    StopOnSignal stopOnSignal(http);
    Ticker ticker(served);
    std::cout << "tactora-sim serve: open http://127.0.0.1:" << port
              << "/ in a browser (Ctrl-C stops)" << std::endl;
    if (!http.listen_after_bind()) {
      std::cerr << "tactora-sim serve: the server stopped with an error\n";
      status = 2;
    }
  }
  if (!o.record.empty()) {
    const std::string recording = served.now([](Session& s, int64_t) { return s.recording(); });
    if (!writeRecording(o.record, recording)) {
      std::cerr << o.record << ": cannot write the recording\n";
      return 2;
    }
    std::cerr << "tactora-sim serve: the session is saved in " << o.record
              << "; replay it with: tactora-sim " << o.record << "\n";
  }
  return status;
}

}  // namespace serve
