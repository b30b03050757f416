// An installable package as the device sees it: the files it puts into the device root (images,
// their injection filters, resources) and the images those files name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/image.h"

namespace sim {

struct Package {
  std::map<std::string, std::string> files;  // device path -> contents
  std::vector<host::ImageDef> images;
};

}  // namespace sim
