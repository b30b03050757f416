// The pane's English texts as the package installs them, for tests that look for a row by its
// label.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/plist.h"
#include "host/values.h"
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

// The text of an NSString the Settings app or the pane answered; empty for nil or anything else.
inline std::string text(host::Id string) {
  const std::string* t = host::stringOf(string);
  return t ? *t : std::string();
}

}  // namespace panetest
