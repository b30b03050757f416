/*
 * Builds the installable package by copying every staged file under its device path, then adding
 * the four plug-in images.
 */
#include "package/package.h"

#include "package/settings_images.h"
#include "package/springboard_images.h"
#include "package/staged_files.h"

namespace tactora {

sim::Package installablePackage() {
  sim::Package p;
  for (const StagedFile& f : stagedFiles()) p.files.emplace(f.path, f.contents);
  p.images.push_back(tactora8Image());
  p.images.push_back(tactora9Image());
  p.images.push_back(tcMediaservImage());
  p.images.push_back(tactoraPaneImage());
  return p;
}

}  // namespace tactora
