/*
 * Gives a simulated process its runtime and images: construction installs the platform classes,
 * loadImage turns an image file on the device's filesystem into an instance whose definition's
 * load hook runs, and destruction tears the runtime down before the images. Each step runs inside
 * a ContextScope naming this process, and image initialisers also see their own image there.
 */
#include "host/process.h"

#include <stdexcept>

#include "host/foundation.h"
#include "host/world.h"

namespace host {

Process::Process(World& world, std::string name, std::string bundleId)
    : world_(world),
      name_(std::move(name)),
      bundleId_(std::move(bundleId)),
      runtime_(std::make_unique<Runtime>(*this)) {
  ContextScope scope(this, nullptr);
  installPlatformClasses(*this);
}

Process::~Process() {
  ContextScope scope(this, nullptr);
  // Objects go first, while the images they came from are still held.
  runtime_.reset();
  images_.clear();
}

ImageInstance* Process::loadImage(const std::string& devicePath) {
  for (const auto& img : images_)
    if (img->path == devicePath) return img.get();
  auto bytes = world_.root().read(devicePath);
  if (!bytes) return nullptr;
  // A file starting with the magic and then "Foo\n..." names image "Foo"; anything else is
  // refused.
  const std::string magic = kImageFileMagic;
  if (bytes->compare(0, magic.size(), magic) != 0) return nullptr;
  std::string name = bytes->substr(magic.size());
  name = name.substr(0, name.find_first_of("\r\n"));
  const ImageDef* def = world_.imageDef(name);
  if (!def) return nullptr;
  auto inst = std::make_unique<ImageInstance>();
  inst->name = name;
  inst->path = devicePath;
  inst->process = this;
  ImageInstance* raw = inst.get();
  // Stored before load runs, so images() already lists it during its initialiser.
  images_.push_back(std::move(inst));
  world_.record(name_, "imageLoaded", Json{{"path", devicePath}, {"image", name}});
  if (def->load) {
    ContextScope scope(this, raw);
    def->load(*raw);
  }
  return raw;
}

ImageInstance& Process::addSystemImage(const std::string& name) {
  auto inst = std::make_unique<ImageInstance>();
  inst->name = name;
  // System images are neither recorded nor given a load step.
  inst->path = "/System/Library/" + name;
  inst->process = this;
  images_.push_back(std::move(inst));
  return *images_.back();
}

}  // namespace host
