// The pane's English texts as the package installs them, for tests that look for a row by its
// label.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/plist.h"
#include "prefs/pane.h"

namespace panetest {

inline const host::PDict& englishTable() {
  static const host::PDict table = [] {
    auto parsed = host::parsePlist(std::string(tactora::paneEnglishStrings()));
    return parsed && parsed->dict() ? *parsed->dict() : host::PDict{};
  }();
  return table;
}

// The English text of a translation key; a missing one fails the test.
inline std::string english(const std::string& key) {
  auto it = englishTable().find(key);
  if (it == englishTable().end() || !it->second.string()) {
    ADD_FAILURE() << "no English text for " << key;
    return "<" + key + ">";
  }
  return *it->second.string();
}

}  // namespace panetest
