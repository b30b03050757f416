#!/usr/bin/env python3
"""`tactora-sim serve` over HTTP, without a browser: the page's own files and nothing else, bad
requests refused, two pages sending at once, and the recording saved when the server is stopped.

Usage: serve_http_test.py TACTORA_SIM"""
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL", what)


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def send(port, input):
    return request(port, "POST", "/api/input", json.dumps(input),
                   {"Content-Type": "application/json"})


def main():
    tool = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="tactora-serve-")
    record = os.path.join(folder, "session.scn")
    # A bounded run: whatever happens to this test, the server stops by itself.
    server = subprocess.Popen(["timeout", "60", tool, "serve", "--port", "0", "--record", record],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            raise SystemExit("no address printed: " + line + server.stderr.read())
        port = int(match.group(1))

        second = subprocess.run(["timeout", "20", tool, "serve", "--port", str(port)],
                                capture_output=True, text=True)
        check(second.returncode == 2 and "cannot listen" in second.stderr,
              "a second server on the same port is refused (status %d)" % second.returncode)

        status, page = request(port, "GET", "/")
        check(status == 200 and b"<html" in page, "the page is served at /")
        for path in ["/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/app.js/../../etc/hostname",
                     "//etc/passwd", "/CMakeLists.txt", "/index.html%00.js"]:
            status, body = request(port, "GET", path)
            check(status == 404 and b"root:" not in body, "nothing outside the page's files: " + path)

        status, body = request(port, "POST", "/api/input", "{not json",
                               {"Content-Type": "application/json"})
        check(status == 400 and b"not JSON" in body, "bad JSON is refused with its reason")
        status, body = send(port, {"input": "teleport"})
        check(status == 400 and b"unknown input" in body, "an unknown input is refused")
        status, _ = request(port, "POST", "/api/input", '{"input":"message"}',
                            {"Content-Type": "text/plain"})
        check(status == 415, "an input not sent as JSON is refused")
        status, _ = request(port, "GET", "/api/state", headers={"Host": "attacker.example:80"})
        check(status == 403, "a request naming another host is refused")
        state = json.loads(request(port, "GET", "/api/state")[1])
        check(state["lines"] == 0, "refused requests played nothing")

        # Two pages at once: every input is taken, one after another.
        answers = []

        def page(n):
            for _ in range(n):
                for down in (True, False):
                    answers.append(send(port, {"input": "finger", "down": down})[0])

        pages = [threading.Thread(target=page, args=(10,)) for _ in range(2)]
        for p in pages:
            p.start()
        for p in pages:
            p.join()
        check(answers.count(200) == 40, "two pages' inputs are all taken")
        state = json.loads(request(port, "GET", "/api/state")[1])
        check(state["lines"] == 40, "two pages' inputs are all played")
        trace = request(port, "GET", "/api/trace.jsonl")[1].decode().splitlines()
        times = [json.loads(l)["t"] for l in trace]
        check(times == sorted(times), "the trace never goes back in time")
    finally:
        server.send_signal(signal.SIGINT)
        _, err = server.communicate(timeout=30)
    check(server.returncode == 0, "Ctrl-C stops the server cleanly (status %s: %s)" % (server.returncode, err))
    check(os.path.exists(record), "the recording is saved on stop")
    if os.path.exists(record):
        text = open(record).read()
        check(text.count("finger down") == 20 and text.count("finger up") == 20,
              "the recording holds every input")
        replay = subprocess.run([tool, record, "--quiet"], capture_output=True, text=True)
        check(replay.returncode == 0, "the recording replays: " + replay.stderr)
    shutil.rmtree(folder, ignore_errors=True)
    print("serve http tests:", "%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
