// The files the package installs, as the build staged them from package/layout/ (with the version
// written in and the images' stand-in files): the same bytes scripts/package.sh packs into the
// .deb.
#pragma once

#include <span>
#include <string_view>

namespace tactora {

struct StagedFile {
  std::string_view path;      // device path, from "/"
  std::string_view contents;  // exact bytes, binary files included
};

std::span<const StagedFile> stagedFiles();

}  // namespace tactora
