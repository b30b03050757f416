// The page's files (cli/serve/page/), compiled into the program: the server serves these and
// nothing else, so no request can name a file on the machine.
#pragma once

#include <string_view>

namespace serve {

struct Asset {
  std::string_view path;  // "/index.html"
  std::string_view type;  // its Content-Type
  std::string_view body;
};

// The asset at a request's path ("/" is "/index.html"); null for any other path.
const Asset* findAsset(std::string_view path);

}  // namespace serve
