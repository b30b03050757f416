/*
 * Builds the page's view of the Settings pane once, in the constructor. A probe LiveRun of the
 * set-up, with no timeline and no settings, opens its pane. Its switch, slider and list rows are
 * kept with their defaults, along with the named headings above them. Slider ranges come
 * separately from the pane bundle's setting.plist. rows() lays the settings file of any device
 * root over those defaults, and value() checks a page's value against the row that row() finds by
 * key, returning it typed for writing.
 */
#include "cli/serve/pane_rows.h"

#include <cmath>

#include "host/trace_hook.h"
#include "sim/scenario/live_run.h"
#include "sim/settings/preferences.h"
#include "sim/settings_app.h"

namespace serve {

namespace {

// Only these kinds become editable rows; value() treats any kept row that is not a switch or
// slider as a list row.
bool editable(const std::string& cell) {
  return cell == "PSSwitchCell" || cell == "PSSliderCell" || cell == "PSLinkListCell";
}

// A slider's range is in the pane's resource, which the rows the Settings app shows leave out.
host::PDict sliderRanges(const host::DeviceRoot& root) {
  host::PDict ranges;
  const std::string path =
      std::string(sim::kPaneBundlesFolder) + "/" + sim::kPaneEntry + ".bundle/setting.plist";
  auto bytes = root.read(path);
  auto resource = bytes ? host::parsePlist(*bytes) : std::nullopt;
  const host::PDict* dict = resource ? resource->dict() : nullptr;
  auto items = dict ? dict->find("items") : host::PDict::const_iterator{};
  // Any missing piece (file, parse, dict or items array) gives no ranges, and value() then accepts
  // any finite number for a slider.
  if (!dict || items == dict->end() || !items->second.array()) return ranges;
  for (const host::PValue& item : *items->second.array()) {
    const host::PDict* d = item.dict();
    if (!d) continue;
    auto key = d->find("key"), min = d->find("min"), max = d->find("max");
    // Items need a string key plus min and max; a repeated key keeps the last item's range.
    if (key != d->end() && key->second.string() && min != d->end() && max != d->end())
      ranges[*key->second.string()] = host::PDict{{"min", host::doubleValue(min->second)},
                                                  {"max", host::doubleValue(max->second)}};
  }
  return ranges;
}

}  // namespace

PaneRows::PaneRows(const sim::scenario::Scenario& setup, const sim::Package& package) {
  // The probe has no settings file, so that each row reads its default.
  sim::scenario::Scenario probeSetup = setup;
  probeSetup.timeline.clear();
  // Every settings source is cleared here, and the timeline too, so the probe plays nothing and
  // reads no settings file.
  probeSetup.settings.clear();
  probeSetup.settingsBinary = false;
  probeSetup.settingsBytes.reset();
  probeSetup.device.files.erase(sim::scenario::kSettingsPath);
  sim::scenario::LiveRun probe(probeSetup, package);
  const host::Json shown = probe.device().openPane();
  // If no pane is shown, rows_ stays empty, so installed() is false.
  if (!shown.is_array()) return;
  const host::PDict ranges = sliderRanges(probe.device().world().root());
  for (const host::Json& r : shown) {
    const std::string cell = r.value("cell", "");
    if (cell == "PSGroupCell") {
      if (!r.value("name", "").empty()) rows_.push_back({{"name", r["name"]}, {"cell", cell}});
      continue;
    }
    // An editable row without a key or a shown value is dropped.
    if (!editable(cell) || !r.contains("key") || !r.contains("value")) continue;
    host::Json row = {
        {"name", r.value("name", "")}, {"cell", cell}, {"key", r["key"]}, {"default", r["value"]}};
    if (r.contains("titles")) row["titles"] = r["titles"];
    // A range is attached to any kept row whose key matches, not only to sliders.
    if (auto range = ranges.find(r["key"].get<std::string>()); range != ranges.end()) {
      const host::PDict& d = *range->second.dict();
      row["min"] = host::doubleValue(d.at("min"));
      row["max"] = host::doubleValue(d.at("max"));
    }
    rows_.push_back(std::move(row));
  }
  // Headings with nothing under them are left out.
  host::Json kept = host::Json::array();
  // Example: [heading A, heading B, switch x, heading C] keeps B and x; A is followed by a heading
  // and C by nothing.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].contains("key") || (i + 1 < rows_.size() && rows_[i + 1].contains("key")))
      kept.push_back(rows_[i]);
  rows_ = std::move(kept);
}

host::Json PaneRows::rows(const host::DeviceRoot& root) const {
  std::optional<host::PValue> file;
  // The file is read anew on every call; if it is absent, unparsable or not a dict, each row shows
  // its default.
  if (auto bytes = root.read(sim::scenario::kSettingsPath)) file = host::parsePlist(*bytes);
  const host::PDict* dict = file ? file->dict() : nullptr;
  host::Json out = rows_;
  for (host::Json& r : out) {
    if (!r.contains("key")) continue;
    auto it = dict ? dict->find(r["key"].get<std::string>()) : host::PDict::const_iterator{};
    r["value"] = dict && it != dict->end() ? host::toJson(it->second) : r["default"];
  }
  return out;
}

const host::Json* PaneRows::row(const std::string& key) const {
  for (const host::Json& r : rows_)
    if (r.contains("key") && r["key"] == key) return &r;
  return nullptr;
}

std::optional<host::PValue> PaneRows::value(const std::string& key, const host::Json& sent,
                                            std::string& problem) const {
  const host::Json* r = row(key);
  if (!r) {
    std::string keys;
    for (const host::Json& each : rows_)
      if (each.contains("key")) keys += (keys.empty() ? "" : ", ") + each["key"].get<std::string>();
    problem = "the pane has no row for the key '" + key + "' (keys: " + keys + ")";
    return std::nullopt;
  }
  const std::string cell = (*r)["cell"];
  if (cell == "PSSwitchCell") {
    if (sent.is_boolean()) return host::PValue(sent.get<bool>());
    problem = "'" + key + "' is a switch: its value is true or false";
    return std::nullopt;
  }
  if (!sent.is_number() || !std::isfinite(sent.get<double>())) {
    problem = "'" + key + "' takes a number";
    return std::nullopt;
  }
  const double v = sent.get<double>();
  if (cell == "PSSliderCell") {
    // Bounds are inclusive and only checked when a range was found: with 0 to 1, a value of 1
    // passes and 1.5 is refused.
    if (r->contains("min") && (v < (*r)["min"].get<double>() || v > (*r)["max"].get<double>())) {
      problem = "'" + key + "' goes from " + (*r)["min"].dump() + " to " + (*r)["max"].dump();
      return std::nullopt;
    }
    return host::PValue(v);
  }
  // A list row: one of its choices, of the type of its default.
  const host::PValue typed =
      (*r)["default"].is_number_float() ? host::PValue(v) : host::PValue(int64_t(std::llround(v)));
  if (host::doubleValue(typed) != v || !r->contains("titles") ||
      !(*r)["titles"].contains(sim::titleKey(typed))) {
    problem = "'" + key + "' takes one of " + (r->contains("titles") ? (*r)["titles"].dump() : "");
    return std::nullopt;
  }
  return typed;
}

}  // namespace serve
