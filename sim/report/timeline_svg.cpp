/*
 * Draws a Timeline as one SVG string: the run's span is scaled to a plot width, groups and their
 * lanes are laid out top to bottom, and each lane's items become marks, bars or bands whose labels
 * may not overlap. A seconds axis with grid lines and a colour legend follow. The vertical cursor
 * y is shared by the lane pass, the axis and the legend. That is why the axis is built after the
 * lanes, although it is emitted before them so the grid lies beneath the items. One palette table
 * supplies both the item fills and the legend rows.
 */
#include "sim/report/timeline_svg.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "sim/scenario/report.h"

namespace sim::report {

namespace {

// Layout sizes are in SVG user units; the plot area starts at x = kGutter and ends kGutter + plot
// to the right.
constexpr double kGutter = 200;    // lane titles
constexpr double kLaneH = 22;      // one lane
constexpr double kGroupH = 20;     // a group's heading
constexpr double kAxisH = 30;      // the time axis on top
constexpr double kCharW = 6.2;     // an estimate of one character at the label size
constexpr double kMinPlot = 900;   // a short run still gets room to read
constexpr double kMaxPlot = 6000;  // an hour stays a picture a browser opens
// This is the natural scale before clamping. A 2 s run would be 320 wide and is widened to
// kMinPlot, while a 60 s run would be 9600 and is narrowed to kMaxPlot.
constexpr double kPxPerSecond = 160;

std::string esc(const std::string& s) { return scenario::xmlEscaped(s); }

struct Style {
  const char* fill;
  const char* meaning;
};

// Colour by kind (and state); the legend lists the same table.
const std::vector<std::pair<std::string, Style>>& palette() {
  // The order here is both the legend's order and the search order in fillOf; keys are a kind or
  // kind/state.
  static const std::vector<std::pair<std::string, Style>> p = {
      {"touch", {"#2f6fdf", "touch on the sensor (down to up)"}},
      {"touch/ignored", {"#a9b8d6", "touch not delivered (detection off)"}},
      {"sensorCode", {"#0b3c8c", "other sensor code (held = 2)"}},
      {"timer/fired", {"#3a9d4a", "timer / delayed call: scheduled → fired"}},
      {"timer/cancelled", {"#e0902f", "timer cancelled (bar ends at the cancel)"}},
      {"timer/pending", {"#b5b5b5", "timer still pending at the end"}},
      {"gesture", {"#7b3fb8", "gesture recognised → action run"}},
      {"action", {"#c2185b", "plug-in's call into SpringBoard"}},
      {"reaction", {"#00897b", "what SpringBoard did"}},
      {"screenOn", {"#ffe082", "screen on"}},
      {"screenOff", {"#455a64", "screen off"}},
      {"locked", {"#ef9a9a", "UI locked"}},
      {"unlocked", {"#c8e6c9", "UI unlocked"}},
      {"band", {"#80cbc4", "SpringBoard state that lasts"}},
      {"setting", {"#8d6e63", "settings written / changed"}},
      {"notification", {"#6d4c41", "notification posted"}},
      {"vibration", {"#ec407a", "vibration asked / played"}},
      {"paneEvent", {"#3949ab", "Settings app: pane, alert, link, sheet"}},
      {"input", {"#212121", "scenario line"}},
      {"record", {"#9e9e9e", "other record"}},
  };
  return p;
}

// An alias is applied first, then a kind/state entry is preferred over the bare kind. Kind timer
// with state cancelled picks timer/cancelled and alert becomes paneEvent. A timer with no state
// finds neither timer/ nor timer and gets the grey of record.
const char* fillOf(const Item& it) {
  static const std::map<std::string, std::string> alias = {
      {"detection", "band"},    {"matching", "band"},   {"appSwitcher", "band"},
      {"reachability", "band"}, {"assistant", "band"},  {"controlCenter", "band"},
      {"foreground", "band"},   {"alert", "paneEvent"}, {"sheet", "paneEvent"},
      {"call", "action"},       {"match", "reaction"},  {"sensorIgnored", "touch/ignored"},
  };
  std::string key = it.kind;
  if (auto a = alias.find(key); a != alias.end()) key = a->second;
  for (const auto& [k, s] : palette())
    if (k == key + "/" + it.state) return s.fill;
  for (const auto& [k, s] : palette())
    if (k == key) return s.fill;
  return "#9e9e9e";
}

// A tick step of 1, 2 or 5 times a power of ten that leaves at least `minPx` between ticks.
double tickStep(double pxPerSecond, double minPx) {
  // From 1 ms the mantissa cycles 1→2 (×2), 2→5 (×2.5), 5→10 (×2), and the 1e-9 keeps log10 from
  // landing just under an integer. At 160 px/s with minPx 70, 0.2 s gives only 32 px, so 0.5 s (80
  // px) is returned.
  double step = 1e-3;
  while (step * pxPerSecond < minPx) {
    const double mant = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    step *= mant < 1.5 ? 2 : (mant < 3 ? 2.5 : 2);
  }
  return step;
}

}  // namespace

std::string renderTimelineSvg(const Timeline& tl) {
  // The 1e-9 s floor keeps a zero or reversed span from dividing by zero below.
  const double span_s = std::max(1e-9, double(tl.to_ns - tl.from_ns) / 1e9);
  const double plot = std::clamp(span_s * kPxPerSecond, kMinPlot, kMaxPlot);
  // Recomputed from the clamped width so the whole span fills the plot exactly.
  const double pps = plot / span_s;
  // Times outside [from, to] map outside the plot; callers clamp them.
  auto x = [&](int64_t t_ns) { return kGutter + double(t_ns - tl.from_ns) / 1e9 * pps; };
  const double right = kGutter + plot;
  const double width = right + 20;

  // Layout: groups in the order their first lane comes.
  std::vector<std::string> groups;
  // Groups keep the order of their first lane, and lanes inside a group keep tl.lanes order, so a
  // group's lanes need not be adjacent in tl.lanes.
  for (const Lane& l : tl.lanes)
    if (std::find(groups.begin(), groups.end(), l.group) == groups.end()) groups.push_back(l.group);
  // y is the top of the next row and grows across all groups; its final value is where the grid
  // lines stop and the legend starts.
  double y = kAxisH + 8;
  std::string body;
  for (const std::string& g : groups) {
    body += fmt::format(
        "<text x=\"6\" y=\"{:.1f}\" class=\"group\" data-group=\"{}\">{}</text>\n"
        "<line x1=\"0\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" class=\"sep\"/>\n",
        y + 14, esc(g), esc(g), width, y + kGroupH - 1, y + kGroupH - 1);
    y += kGroupH;
    for (const Lane& lane : tl.lanes) {
      if (lane.group != g) continue;
      const double mid = y + kLaneH / 2;
      body += fmt::format(
          "<g class=\"lane\" data-lane=\"{}\"><text x=\"14\" y=\"{:.1f}\" class=\"title\">{}</text>"
          "<line x1=\"{}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" class=\"rule\"/>\n",
          esc(lane.id), mid + 4, esc(lane.title), kGutter, right, y + kLaneH, y + kLaneH);
      // Reset per lane, so labels avoid only labels in the same lane.
      double labelEnd = -1e9;  // where the last label drawn in this lane ends
      std::vector<const Item*> items;
      for (const Item& it : lane.items) items.push_back(&it);
      // Pointers are sorted so the lane stays const, and the stable sort keeps input order among
      // items that start together.
      std::stable_sort(items.begin(), items.end(),
                       [](const Item* a, const Item* b) { return a->start_ns < b->start_ns; });
      for (size_t k = 0; k < items.size(); ++k) {
        const Item& it = *items[k];
        // A mark's label runs up to the next thing drawn after it in the lane.
        double nextX = right + 4;
        // Items starting at the same time are skipped, so a mark's label may run to 5 units before
        // the first strictly later start, or to just past the right edge.
        for (size_t j = k + 1; j < items.size(); ++j)
          if (items[j]->start_ns > it.start_ns) {
            nextX = std::min(nextX, std::clamp(x(items[j]->start_ns), kGutter, right) - 5);
            break;
          }
        // Clamping keeps items that begin before from or end after to inside the plot.
        const double x0 = std::clamp(x(it.start_ns), kGutter, right);
        const double x1 = std::clamp(x(it.end_ns), kGutter, right);
        const char* fill = fillOf(it);
        std::string shape;
        if (it.shape == Shape::Mark) {
          shape = fmt::format(
              "<path d=\"M{:.1f} {:.1f}l4 6l-4 6l-4 -6z\" fill=\"{}\"/>"
              "<line x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"{}\"/>",
              x0, y + 2, fill, x0, x0, y + 14, y + kLaneH - 2, fill);
        } else {
          const bool band = it.shape == Shape::Band;
          // Bands fill the lane less 6 units and bars are 12 tall; both are centred on mid and at
          // least 1 wide, so a zero-length item still shows.
          const double h = band ? kLaneH - 6 : 12;
          shape = fmt::format(
              "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"{}/>",
              x0, mid - h / 2, std::max(1.0, x1 - x0), h, fill,
              it.open ? " stroke=\"#555\" stroke-dasharray=\"3 2\"" : "");
          // A cancelled timer ends in a stroke across it; a fired one in a small tick.
          if (it.kind == "timer" && !it.open)
            shape += fmt::format(
                "<line x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" class=\"{}\"/>", x1,
                x1, mid - 8, mid + 8, it.state == "cancelled" ? "cut" : "fire");
        }
        // A label goes beside a mark, inside a bar that holds it, and never over the one before.
        std::string text;
        const double lx = it.shape == Shape::Mark ? x0 + 6 : x0 + 3;
        const double room = it.shape == Shape::Mark ? nextX - lx : x1 - x0 - 4;
        // The needed width is the label's byte count times kCharW; for example, a 10-byte label
        // needs 62 units.
        const double need = double(it.label.size()) * kCharW;
        // Otherwise the label is kept only in data-label and the tooltip. The 4-unit slack lets a
        // label end slightly past the plot's right edge.
        if (!it.label.empty() && lx > labelEnd + 4 && lx + need <= right + 4 && need <= room) {
          text =
              fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"{}\">{}</text>", lx, mid + 4,
                          it.shape == Shape::Band && it.kind == "screenOff" ? "label inv" : "label",
                          esc(it.label));
          labelEnd = lx + need;
        }
        // data-state is left out entirely when the state is empty.
        body += fmt::format(
            "<g data-lane=\"{}\" data-kind=\"{}\" data-shape=\"{}\" data-t=\"{}\" data-end=\"{}\""
            "{} data-label=\"{}\"><title>{}</title>{}{}</g>\n",
            esc(lane.id), esc(it.kind),
            it.shape == Shape::Mark ? "mark" : (it.shape == Shape::Bar ? "bar" : "band"),
            host::formatSeconds(it.start_ns), host::formatSeconds(it.end_ns),
            it.state.empty() ? "" : " data-state=\"" + esc(it.state) + "\"", esc(it.label),
            esc(it.detail), shape, text);
      }
      // Closes the lane group opened above, after all of the lane's items.
      body += "</g>\n";
      y += kLaneH;
    }
  }

  // The axis: ticks far enough apart to read, labelled in seconds, with a light grid.
  std::string axis;
  const double step = tickStep(pps, 70);
  // The first tick is the first multiple of step at or after from; the 1e-9 stops rounding from
  // pushing an exact multiple one step later.
  const double first = std::ceil(double(tl.from_ns) / 1e9 / step - 1e-9) * step;
  for (double t = first; t <= double(tl.to_ns) / 1e9 + 1e-9; t += step) {
    const double tx = x(int64_t(std::llround(t * 1e9)));
    // Rounding to microseconds removes error built up by repeated t += step, so
    // 0.30000000000000004 prints as 0.3. Adding 0.0 turns a negative zero into 0.
    axis += fmt::format(
        "<line x1=\"{0:.1f}\" x2=\"{0:.1f}\" y1=\"{1}\" y2=\"{2:.1f}\" class=\"grid\"/>"
        "<text x=\"{0:.1f}\" y=\"{3}\" class=\"tick\">{4:g} s</text>\n",
        tx, kAxisH - 6, y, kAxisH - 10, std::round(t * 1e6) / 1e6 + 0.0);
  }

  // The legend, under the lanes, in columns.
  std::string legend;
  double ly = y + 24;
  legend += fmt::format("<text x=\"6\" y=\"{:.1f}\" class=\"group\">Legend</text>\n", ly);
  ly += 10;
  const double colW = 300;
  // At the smallest width, 200 + 900 + 20 = 1120, this gives 3 columns, so the 20 palette entries
  // take 7 rows.
  const int cols = std::max(1, int((width - 20) / colW));
  int i = 0;
  for (const auto& [k, s] : palette()) {
    const double lx = 14 + (i % cols) * colW;
    const double yy = ly + (i / cols) * 18;
    legend += fmt::format(
        "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"18\" height=\"10\" fill=\"{}\"/>"
        "<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"label\">{}</text>\n",
        lx, yy, s.fill, lx + 24, yy + 9, esc(s.meaning));
    ++i;
  }
  const double rows = std::ceil(double(palette().size()) / cols);
  legend += fmt::format(
      "<text x=\"14\" y=\"{:.1f}\" class=\"label\">◆ an instant; bars and bands run from start to "
      "end; a dashed outline was still going when the run ended. Hover for the records.</text>\n",
      ly + rows * 18 + 12);
  // The same row count places the footnote and sets the picture's height.
  const double height = ly + rows * 18 + 24;

  // Doubled braces are literal CSS braces in fmt. The axis is written before the body so its grid
  // lines lie under the items.
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" "
      "viewBox=\"0 0 {0:.0f} {1:.0f}\" data-from=\"{2}\" data-to=\"{3}\">\n"
      "<style>text{{font-family:'DejaVu Sans',Verdana,sans-serif;font-size:11px;fill:#222}}"
      ".group{{font-weight:bold;font-size:12px}}.title{{fill:#333}}.tick{{text-anchor:middle;"
      "fill:#555}}.grid{{stroke:#e3e3e3}}.rule{{stroke:#f0f0f0}}.sep{{stroke:#bbb}}"
      ".inv{{fill:#fff}}.cut{{stroke:#c62828;stroke-width:2}}.fire{{stroke:#1b5e20;"
      "stroke-width:2}}</style>\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
      "<text x=\"6\" y=\"14\" class=\"group\">Tactora run {2} s – {3} s</text>\n"
      "{4}{5}{6}</svg>\n",
      width, height, host::formatSeconds(tl.from_ns), host::formatSeconds(tl.to_ns), axis, body,
      legend);
}

}  // namespace sim::report
