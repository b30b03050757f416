#!/usr/bin/env python3
"""The page of `tactora-sim serve` in headless Chromium, used as a person would: press and hold
the sensor, change the tap window in the pane, read the phone's screen and what Tactora did.
Then the session is saved from the page and replayed with tactora-sim, and its trace compared
with the served one.

Usage: browser_test.py TACTORA_SIM [--screenshot]   (--screenshot also writes docs/serve.png)

Real time by nature: every check waits for the state it expects (generous timeouts) and asserts
what happened, never how fast."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT_S = 20


def start_server(tool, folder):
    server = subprocess.Popen(
        ["timeout", "300", tool, "serve", "--port", "0", "--record", os.path.join(folder, "exit.scn")],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        server.kill()
        raise SystemExit("tactora-sim serve printed no address: " + line + server.stderr.read())
    return server, match.group(0)


def start_browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + os.path.join(folder, "profile"), "--window-size=1280,1400"]:
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": folder})
    return driver


class Page:
    def __init__(self, driver, address):
        self.driver = driver
        self.address = address
        driver.get(address)
        self.wait(lambda: driver.find_element(By.TAG_NAME, "body").get_attribute("data-ready"),
                  "the page to draw the phone")

    def wait(self, condition, what):
        try:
            return WebDriverWait(self.driver, TIMEOUT_S, poll_frequency=0.05).until(
                lambda _: condition())
        except TimeoutException:
            raise AssertionError("timed out waiting for " + what + "; the page shows: " + self.summary())

    def screen(self):
        return self.driver.find_element(By.ID, "screen").get_attribute("data-screen")

    def wait_screen(self, kind):
        self.wait(lambda: self.screen() == kind, "the " + kind + " screen")

    def gestures(self):
        return int(self.driver.find_element(By.ID, "gestures").get_attribute("data-count") or 0)

    def last_gestures(self, n):
        # Read in one go: the list is redrawn while the page polls.
        shown = self.driver.execute_script(
            "return [...document.querySelectorAll('#gestures li')].map(l => l.dataset.gesture)")
        return shown[-n:]

    def summary(self):
        state = self.state()
        return "screen %s, gestures shown %s, gestures %s, device %s" % (
            self.screen(), self.last_gestures(3), state["gestures"][-4:], json.dumps(state["device"]))

    def state(self):
        with urllib.request.urlopen(self.address + "api/state") as r:
            return json.load(r)

    def touch_down(self):
        ActionChains(self.driver).click_and_hold(self.driver.find_element(By.ID, "sensor")).perform()
        self.wait(lambda: self.state()["device"]["fingerOnSensor"], "the finger on the sensor")

    def touch_up(self):
        ActionChains(self.driver).release().perform()
        self.wait(lambda: not self.state()["device"]["fingerOnSensor"], "the finger to lift")

    def taps(self, n):
        """n short touches in a row, as quick as a finger's: one sequence of pointer actions."""
        sensor = self.driver.find_element(By.ID, "sensor")
        before = self.state()["lines"]
        chain = ActionChains(self.driver)
        for i in range(n):
            chain.click_and_hold(sensor).pause(0.05).release()
            if i + 1 < n:
                chain.pause(0.05)
        chain.perform()
        self.wait(lambda: self.state()["lines"] >= before + 2 * n, "the page to send the touches")

    def tap(self):
        self.taps(1)

    def click(self, element_id):
        element = self.driver.find_element(By.ID, element_id)
        ActionChains(self.driver).click_and_hold(element).release().perform()

    def set_tap_window(self, seconds):
        slider = self.driver.find_element(By.CSS_SELECTOR, '[data-key="doubletap.slider"]')
        self.driver.execute_script(
            "arguments[0].value = arguments[1];"
            "arguments[0].dispatchEvent(new Event('change'));", slider, str(seconds))
        self.wait(lambda: any(r.get("key") == "doubletap.slider" and r["value"] == seconds
                              for r in self.state()["settings"]),
                  "the pane to write the tap window " + str(seconds))

    def launch(self, app):
        self.driver.find_element(By.CSS_SELECTOR, '[data-app="%s"]' % app).click()
        self.wait_screen("app")


def test_tap_goes_home(page):
    page.launch("com.apple.mobilesafari")
    page.tap()
    page.wait_screen("home")
    page.wait(lambda: page.last_gestures(1) == ["single tap → home"], "the tap → home")


def test_double_tap_inside_the_window_gives_reachability(page):
    page.set_tap_window(0.5)
    page.taps(2)
    page.wait_screen("reachability")
    page.wait(lambda: page.last_gestures(1) == ["double tap → reachability"],
              "the double tap → reachability")
    page.tap()  # a single tap leaves reachability
    page.wait_screen("home")


def test_taps_outside_the_window_are_two_home_presses(page):
    page.set_tap_window(0.1)
    page.launch("com.apple.mobilemail")
    count = page.gestures()
    page.tap()
    page.wait(lambda: page.gestures() == count + 1, "the first tap's gesture")
    page.tap()
    page.wait(lambda: page.gestures() == count + 2, "the second tap's gesture")
    assert page.last_gestures(2) == ["single tap → home"] * 2, page.summary()
    assert page.driver.find_element(By.ID, "screen").get_attribute("data-screen") != "reachability"
    page.wait_screen("home")


def test_hold_opens_the_app_switcher(page):
    page.touch_down()
    page.wait_screen("switcher")
    page.touch_up()
    page.wait(lambda: page.last_gestures(1) == ["hold → app switcher"], "the hold → app switcher")
    page.tap()
    page.wait_screen("home")


def test_resting_finger_unlocks_a_phone_without_passcode(page):
    page.click("lock")
    page.wait_screen("off")
    page.click("lock")
    page.wait_screen("lock")
    page.touch_down()
    page.wait(lambda: page.screen() not in ("lock", "off"), "the resting finger to unlock")
    page.touch_up()
    assert not page.state()["device"]["uiLocked"], page.summary()


def test_saved_session_replays_to_the_same_trace(page, tool, folder):
    page.driver.find_element(By.ID, "save").click()
    saved = os.path.join(folder, "tactora-session.scn")
    page.wait(lambda: os.path.exists(saved) and open(saved).read().rstrip().startswith("#")
              and open(saved).read().rstrip().split("\n")[-1].startswith("run "),
              "the saved session")
    text = open(saved).read()
    end = float(text.rstrip().split("\n")[-1].split()[1])
    with urllib.request.urlopen(page.address + "api/trace.jsonl") as r:
        served = [l for l in r.read().decode().splitlines() if json.loads(l)["t"] <= end]
    replay = subprocess.run([tool, saved, "--trace", "jsonl", "--quiet", "--out",
                             os.path.join(folder, "replay.jsonl")], capture_output=True, text=True)
    assert replay.returncode == 0, replay.stderr
    replayed = open(os.path.join(folder, "replay.jsonl")).read().splitlines()
    assert replayed == served, "the replay differs from the served trace"
    assert "finger down" in text and "pane set doubletap.slider real 0.5" in text, text


def main():
    tool = sys.argv[1]
    screenshot = "--screenshot" in sys.argv
    folder = tempfile.mkdtemp(prefix="tactora-browser-")
    server, address = start_server(tool, folder)
    driver = None
    failed = []
    try:
        driver = start_browser(folder)
        page = Page(driver, address)
        tests = [test_tap_goes_home, test_double_tap_inside_the_window_gives_reachability,
                 test_taps_outside_the_window_are_two_home_presses, test_hold_opens_the_app_switcher,
                 test_resting_finger_unlocks_a_phone_without_passcode]
        for test in tests + [test_saved_session_replays_to_the_same_trace]:
            try:
                if test is test_saved_session_replays_to_the_same_trace:
                    test(page, tool, folder)
                else:
                    test(page)
                print("ok  ", test.__name__)
            except AssertionError as e:
                failed.append(test.__name__)
                print("FAIL", test.__name__ + ":", e)
        if screenshot:
            page.set_tap_window(0.2)
            page.launch("com.apple.mobilesafari")
            page.tap()
            page.wait_screen("home")
            driver.set_window_size(1360, 1240)
            time.sleep(1.2)  # the timeline redraws twice a second; the picture is not a check
            driver.save_screenshot("docs/serve.png")
            print("wrote docs/serve.png")
    finally:
        if driver:
            driver.quit()
        server.send_signal(signal.SIGINT)
        _, err = server.communicate(timeout=TIMEOUT_S)
        saved = os.path.exists(os.path.join(folder, "exit.scn"))
        shutil.rmtree(folder, ignore_errors=True)
    if server.returncode != 0 or not saved:
        failed.append("stop_saves_the_recording")
        print("FAIL the server did not stop cleanly with its recording:", server.returncode, err)
    print("browser tests:", "%d failed" % len(failed) if failed else "all passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
