// The engine's JSON value, declared without the library's definitions: a header that only names
// it (a function returning one) need not make every file that includes it parse the library.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace host {

using Json = nlohmann::ordered_json;

}  // namespace host
