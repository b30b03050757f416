// The Settings pane's rows as the served page shows them. Their names, kinds and choices come
// once from the pane of a probe phone set up like the served one, so that showing them records
// nothing on the served phone; their values are read live from the settings file, which is what
// the pane itself reads.
#pragma once

#include <optional>
#include <string>

#include "host/device_root.h"
#include "host/plist.h"
#include "host/trace.h"
#include "sim/package.h"
#include "sim/scenario/scenario.h"

namespace serve {

class PaneRows {
 public:
  PaneRows(const sim::scenario::Scenario& setup, const sim::Package& package);

  // False when the set-up installs no pane: the page then offers no settings.
  bool installed() const { return !rows_.empty(); }

  // The rows a page can change and their headings, in the pane's order: each {name, cell, key,
  // value, titles, min, max} as far as it has them, its value the file's or the row's default.
  host::Json rows(const host::DeviceRoot& root) const;

  // A value a page sent for `key`, typed as the row writes it (a switch a boolean, a slider a
  // real within its range, a list one of its choices). Nothing, with the reason in `problem`,
  // for a key no row edits or a value the row cannot take.
  std::optional<host::PValue> value(const std::string& key, const host::Json& sent,
                                    std::string& problem) const;

 private:
  const host::Json* row(const std::string& key) const;

  host::Json rows_ = host::Json::array();
};

}  // namespace serve
