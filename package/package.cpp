#include "package/package.h"

#include "host/plist.h"
#include "mediaserv/mediaserv.h"
#include "prefs/pane.h"
#include "springboard/images.h"

namespace tactora {

namespace {

std::string imageFile(const std::string& name) {
  return std::string(host::kImageFileMagic) + name + "\n";
}

// The injection framework's filter: which processes load the image beside it.
std::string filter(const char* key, const char* value) {
  return host::toXmlPlist(host::PValue(host::PDict{
      {"Filter",
       host::PValue(host::PDict{{key, host::PValue(host::PArray{host::PValue(value)})}})}}));
}

// The pane bundle's description: its executable and the list controller the Settings app makes.
std::string paneInfo() {
  return host::toXmlPlist(
      host::PValue(host::PDict{{"CFBundleDevelopmentRegion", "en"},
                               {"CFBundleExecutable", "Tactora"},
                               {"CFBundleIdentifier", "com.brindlefox.tactora.prefs"},
                               {"CFBundleName", "Tactora"},
                               {"CFBundlePackageType", "BNDL"},
                               {"NSPrincipalClass", "settingListController"}}));
}

// The Settings app lists the pane under its product name, without an icon of its own.
std::string paneEntry() {
  return host::toXmlPlist(
      host::PValue(host::PDict{{"entry", host::PDict{{"bundle", "Tactora"},
                                                     {"cell", "PSLinkCell"},
                                                     {"detail", "settingListController"},
                                                     {"isController", true},
                                                     {"label", "Tactora"}}}}));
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
  p.files[kPaneImagePath] = imageFile("Tactora");
  p.files[kPaneInfoPath] = paneInfo();
  p.files[kPaneSpecifiersPath] = std::string(paneSpecifierResource());
  p.files[kPaneStringsPath] = std::string(paneEnglishStrings());
  p.files[kPaneEntryPath] = paneEntry();
  p.images.push_back(tactora8Image());
  p.images.push_back(tactora9Image());
  p.images.push_back(tcMediaservImage());
  p.images.push_back(tactoraPaneImage());
  return p;
}

}  // namespace tactora
