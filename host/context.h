// Which simulated process runs right now, and which loaded image's code (if any). The host sets it
// whenever it hands control to a process or to an image, so that plug-in code can call the
// platform's free functions (objc_getClass, notify_post, ...) as it would on a phone.
#pragma once

namespace host {

class Process;
struct ImageInstance;

struct ExecContext {
  Process* process = nullptr;
  const ImageInstance* image = nullptr;  // null while platform or device code runs
};

ExecContext& currentContext();
// The image whose code sent the message whose method runs now; null for the device's own code.
const ImageInstance* sendingImage();
// The image on whose behalf code runs now: the running image, else the image that sent the
// message whose platform method runs now (a release the platform carries out for a plug-in).
const ImageInstance* actingImage();
// The running process; throws std::logic_error when none runs.
Process& currentProcess();

class ContextScope {
 public:
  ContextScope(Process* process, const ImageInstance* image);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ExecContext saved_;
};

}  // namespace host
