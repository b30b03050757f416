// The page of `tactora-sim serve`: sends what the user does to the phone as inputs, and draws
// the phone's state, which it polls. Everything happens on the server; the page keeps nothing.
"use strict";

const APPS = [
  ["Safari", "com.apple.mobilesafari", "#1e90ff"],
  ["Mail", "com.apple.mobilemail", "#2f80ed"],
  ["Messages", "com.apple.MobileSMS", "#34c759"],
  ["Notes", "com.apple.mobilenotes", "#ffcc00"],
  ["Music", "com.apple.Music", "#ff2d55"],
  ["Maps", "com.apple.Maps", "#30b0c7"],
];
const $ = (id) => document.getElementById(id);
let state = null;
let shownScreen = "";
let shownSettings = "";
let vibrations = -1;

// Inputs go one after another, in the order the user made them.
let queue = Promise.resolve();
function send(input) {
  queue = queue.then(async () => {
    try {
      const r = await fetch("/api/input", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(input),
      });
      const answer = await r.json();
      showError(r.ok ? "" : answer.error);
    } catch (e) {
      showError("The server does not answer (" + e.message + "). Is tactora-sim serve still running?");
    }
    refresh();
  });
}

function showError(text) {
  $("error").hidden = !text;
  $("error").textContent = text || "";
}

// A button held down for as long as the pointer (or a key) holds it.
function holdable(element, input, onChange) {
  let down = false;
  const set = (d) => {
    if (d === down) return;
    down = d;
    element.classList.toggle("down", d);
    if (onChange) onChange(d);
    send(Object.assign({ down: d }, input));
  };
  element.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    element.setPointerCapture(e.pointerId);
    set(true);
  });
  for (const ev of ["pointerup", "pointercancel", "lostpointercapture"])
    element.addEventListener(ev, () => set(false));
  element.addEventListener("contextmenu", (e) => e.preventDefault());
  window.addEventListener("blur", () => set(false));
  return set;
}

const sensor = $("sensor");
const finger = holdable(sensor, { input: "finger" }, (d) => (sensor.dataset.finger = d ? "down" : "up"));
holdable($("home-click"), { input: "home" });
holdable($("lock"), { input: "lock" });
const typing = (t) => t && ["INPUT", "SELECT", "TEXTAREA"].includes(t.tagName);
document.addEventListener("keydown", (e) => {
  if (e.code !== "Space" || typing(e.target)) return;
  e.preventDefault();
  if (!e.repeat) finger(true);
});
document.addEventListener("keyup", (e) => {
  if (e.code !== "Space" || typing(e.target)) return;
  e.preventDefault();
  finger(false);
});
for (const id of ["message", "screen-off", "control-center", "match"])
  $(id).addEventListener("click", () => send({ input: id }));

function screenOf(d) {
  if (!d.screenOn) return "off";
  if (d.assistantVisible) return "assistant";
  if (d.controlCenter) return "control-center";
  if (d.uiLocked) return "lock";
  if (d.appSwitcher) return "switcher";
  if (d.reachabilityActive) return "reachability";
  return d.foregroundApp ? "app" : "home";
}

function appName(id) {
  const app = APPS.find((a) => a[1] === id);
  return app ? app[0] : id;
}

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function homeScreen() {
  const home = el("div", "home");
  for (const [name, id, colour] of APPS) {
    const b = el("button", "app-icon");
    b.dataset.app = id;
    const icon = el("i");
    icon.style.background = colour;
    b.append(icon, name);
    b.addEventListener("click", () => send({ input: "launch", app: id }));
    home.append(b);
  }
  return home;
}

function appScreen(id) {
  const app = el("div", "app");
  const bar = el("div", "bar", appName(id));
  bar.style.background = (APPS.find((a) => a[1] === id) || [0, 0, "#636366"])[2];
  app.append(bar, el("p", "", "An app is in front. Tap the sensor to go home."));
  return app;
}

function drawScreen(s) {
  const d = s.device;
  const kind = screenOf(d);
  const key = [kind, d.foregroundApp, d.uiLocked, s.passcode].join("|");
  if (key === shownScreen) return;
  shownScreen = key;
  const screen = $("screen");
  const view = $("view");
  screen.dataset.screen = kind;
  screen.classList.toggle("reach", kind === "reachability");
  view.replaceChildren();
  const under = d.foregroundApp ? appScreen(d.foregroundApp) : homeScreen();
  if (kind === "off") view.append(el("div", "dark", "screen off"));
  if (kind === "lock" || ((kind === "assistant" || kind === "control-center") && d.uiLocked)) {
    const lock = el("div", "lockscreen");
    lock.append(el("div", "big", "9:41"), el("div", "", "Locked"));
    lock.append(el("div", "lockhint", s.passcode
      ? "Passcode set: press home for the prompt, or use Fingerprint match"
      : "Rest your finger on the sensor to unlock"));
    view.append(lock);
  } else if (kind !== "off") {
    view.append(under);
  }
  if (kind === "switcher") {
    const o = el("div", "overlay switcher");
    const cards = el("div", "cards");
    cards.append(el("div", "", "Home"));
    if (d.foregroundApp) cards.append(el("div", "", appName(d.foregroundApp)));
    o.append(el("div", "", "App switcher"), cards);
    view.append(o);
  }
  if (kind === "reachability") screen.prepend(Object.assign(el("div", "reach-label", "Reachability")));
  else for (const l of screen.querySelectorAll(".reach-label")) l.remove();
  if (kind === "assistant") {
    const o = el("div", "overlay assistant");
    o.append(el("div", "big", "Assistant"), el("div", "", "What can I help you with?"));
    view.append(o);
  }
  if (kind === "control-center") {
    const o = el("div", "overlay control");
    o.append(el("div", "", "Control Center"));
    view.append(o);
  }
}

function duration(seconds) {
  const t = Math.max(0, Math.round(seconds));
  const h = Math.floor(t / 3600), m = Math.floor((t % 3600) / 60), sec = t % 60;
  return (h ? h + ":" + String(m).padStart(2, "0") : m) + ":" + String(sec).padStart(2, "0");
}

function drawInfo(s) {
  $("clock").textContent = s.time + " s";
  $("variant").textContent = "iOS " + s.version + (s.passcode ? ", passcode on" : "");
  const gestures = $("gestures");
  const shown = s.gestures.slice(-6);
  // Redrawn when any shown line changes: a gesture's action can be known after the gesture.
  const key = s.gestures.length + JSON.stringify(shown);
  if (gestures.dataset.key !== key) {
    gestures.dataset.key = key;
    gestures.dataset.count = s.gestures.length;
    gestures.replaceChildren();
    for (const line of shown) {
      const [t, rest] = [line.slice(0, line.indexOf(" ")), line.slice(line.indexOf(" ") + 1)];
      const li = el("li", "", rest.replace(": ", " → ") + " ");
      li.dataset.gesture = rest.replace(": ", " → ");
      li.append(el("span", "sub", "at " + t + " s"));
      gestures.append(li);
    }
    if (!shown.length) gestures.append(el("li", "empty", "Nothing yet: touch the sensor."));
  }
  const recent = $("recent");
  recent.replaceChildren(...s.recent.map((line) => el("li", "", line)));
  const d = s.device;
  badge("finger-badge", d.fingerOnSensor, "finger on the sensor", "finger off the sensor");
  badge("power-badge", d.powerAssertions > 0,
        d.powerAssertions + " power assertion" + (d.powerAssertions > 1 ? "s" : "") + " held",
        "no power assertion");
  badge("window-badge", s.quickUnlockLeft !== null,
        "quick-unlock window open, " + duration(s.quickUnlockLeft || 0) + " left",
        "quick-unlock window closed");
  if (vibrations >= 0 && s.vibrations > vibrations) buzz();
  vibrations = s.vibrations;
  if (s.crashed) showError("The phone crashed: " + s.crashed + ". Save the session to replay it.");
}

function badge(id, on, onText, offText) {
  $(id).classList.toggle("off", !on);
  $(id).textContent = on ? onText : offText;
}

function buzz() {
  const phone = document.querySelector(".phone");
  $("vibration").hidden = false;
  phone.classList.remove("buzz");
  void phone.offsetWidth;
  phone.classList.add("buzz");
  clearTimeout(buzz.timer);
  buzz.timer = setTimeout(() => ($("vibration").hidden = true), 700);
}

// A slider's step: 1, 2 or 5 times a power of ten, about a tenth of its range.
function niceStep(range) {
  const raw = range / 10, p = Math.pow(10, Math.floor(Math.log10(raw)));
  return [1, 2, 5, 10].map((m) => m * p).find((v) => v >= raw * 0.99);
}

function drawSettings(s) {
  const box = $("settings");
  const shape = JSON.stringify(s.settings.map((r) => [r.name, r.key, r.cell]));
  if (shape !== shownSettings) {
    shownSettings = shape;
    box.replaceChildren();
    if (!s.pane) box.append(el("p", "empty", "The Tactora pane is not installed on this phone."));
    for (const r of s.settings) {
      if (!r.key) {
        box.append(el("div", "setting-group", r.name));
        continue;
      }
      const row = el("label", "setting");
      row.append(el("span", "", r.name || ""));
      let control;
      if (r.cell === "PSSwitchCell") {
        control = el("input");
        control.type = "checkbox";
        control.addEventListener("change", () => send({ input: "setting", key: r.key, value: control.checked }));
      } else if (r.cell === "PSSliderCell") {
        control = el("input");
        control.type = "range";
        control.min = r.min;
        control.max = r.max;
        control.step = niceStep(r.max - r.min);
        const out = el("output");
        control.addEventListener("input", () => (out.textContent = control.value));
        control.addEventListener("change", () => send({ input: "setting", key: r.key, value: Number(control.value) }));
        row.append(control, out);
      } else {
        control = el("select");
        const keys = Object.keys(r.titles || {}).sort((a, b) => Number(a) - Number(b));
        for (const k of keys) control.append(Object.assign(el("option", "", r.titles[k]), { value: k }));
        control.addEventListener("change", () => send({ input: "setting", key: r.key, value: Number(control.value) }));
      }
      control.dataset.key = r.key;
      if (r.cell !== "PSSliderCell") row.append(control);
      box.append(row);
    }
  }
  for (const r of s.settings) {
    if (!r.key) continue;
    const c = box.querySelector('[data-key="' + r.key + '"]');
    if (!c || c === document.activeElement) continue;
    if (c.type === "checkbox") c.checked = !!r.value;
    else c.value = String(r.value);
    if (c.type === "range") c.nextSibling.textContent = String(r.value);
  }
}

async function refresh() {
  if (refresh.busy) return;
  refresh.busy = true;
  try {
    const r = await fetch("/api/state", { cache: "no-store" });
    state = await r.json();
    drawScreen(state);
    drawInfo(state);
    drawSettings(state);
    document.body.dataset.ready = "true";
  } catch (e) {
    showError("The server does not answer. Is tactora-sim serve still running?");
  } finally {
    refresh.busy = false;
  }
}

async function drawTimeline() {
  try {
    const r = await fetch("/api/timeline.svg?seconds=" + $("seconds").value, { cache: "no-store" });
    if (r.ok) $("timeline").innerHTML = await r.text();
  } catch (e) {
    // The state's poll says when the server is gone.
  }
  setTimeout(drawTimeline, 500);
}

setInterval(refresh, 100);
refresh();
drawTimeline();
