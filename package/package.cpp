#include "package/package.h"

#include "host/plist.h"
#include "mediaserv/mediaserv.h"
#include "springboard/images.h"

namespace tactora {

namespace {

std::string imageFile(const std::string& name) { return std::string(host::kImageFileMagic) + name + "\n"; }

// The injection framework's filter: which processes load the image beside it.
std::string filter(const char* key, const char* value) {
  return host::toXmlPlist(host::PValue(
      host::PDict{{"Filter", host::PValue(host::PDict{{key, host::PValue(host::PArray{host::PValue(value)})}})}}));
}

}  // namespace

sim::Package installablePackage() {
  sim::Package p;
  p.files[kTactora8Path] = imageFile("tactora8");
  p.files[kTactora8FilterPath] = filter("Bundles", "com.apple.springboard");
  // tactora9 is not injected: tactora8 loads it by path, so it has no filter.
  p.files[kTactora9Path] = imageFile("tactora9");
  p.files[kMediaservPath] = imageFile("tc_mediaserv");
  p.files[kMediaservFilterPath] = filter("Executables", "mediaserverd");
  p.images.push_back(tactora8Image());
  p.images.push_back(tactora9Image());
  p.images.push_back(tcMediaservImage());
  return p;
}

}  // namespace tactora
