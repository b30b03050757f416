#!/usr/bin/env bash
# tactora-sim as a command: run from a folder of its own, with the reasons and lines a user sees.
# Usage: cli_test.sh PATH/TO/tactora-sim SOURCE_DIR
set -uo pipefail
sim="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
check() {  # check NAME EXPECTED_STATUS STATUS OUTPUT WANTED_TEXT
  if [[ "$3" != "$2" ]] || ! grep -qF -- "$5" <<<"$4"; then
    echo "FAIL $1: status $3 (wanted $2); output:"; echo "$4"; echo "(wanted: $5)"
    failures=$((failures + 1))
  fi
}

out="$("$sim" --version 2>&1)"; check version 0 $? "$out" "tactora-sim $(sed -n 's/^Version: //p' "$src/package/DEBIAN/control")"
out="$("$sim" nope.scn 2>&1)"; check missing 2 $? "$out" "nope.scn: cannot read the scenario: No such file or directory"
mkdir odd.scn
cp "$src/scenarios/boot.scn" ./mine.scn
out="$("$sim" odd.scn 2>&1)"; check folder-without-scenarios 2 $? "$out" "odd.scn: no *.scn file in this folder"
out="$("$sim" - --quiet <mine.scn 2>&1)"; check stdin 0 $? "$out" "<stdin>: 24 expectations: 24 passed, 0 failed"
out="$("$sim" mine.scn --quiet 2>&1)"; check summary-names-file 0 $? "$out" "mine.scn: 24 expectations"
printf 'boot\nexpect op device.screenOff\n' >fails.scn
out="$("$sim" mine.scn fails.scn --quiet --junit r.xml 2>&1)"; check worst-status 1 $? "$out" "total: 2 files (1 failed, 0 bad input)"
grep -qF '<failure message="1 expectations: 0 passed, 1 failed">' r.xml || { echo "FAIL junit"; failures=$((failures + 1)); }
"$sim" mine.scn --out saved.txt 2>/dev/null
out="$("$sim" mine.scn --quiet --expect-trace saved.txt 2>&1)"; check same-trace 0 $? "$out" "mine.scn: 24"
out="$("$sim" mine.scn --quiet --hide 'device.*' --expect-trace saved.txt 2>&1)"; check other-trace 1 $? "$out" "the trace differs from the saved one at line"
out="$("$sim" mine.scn --only 'device.*' 2>/dev/null | grep -vc ' device\.')"; check only 1 $? "$out" "0"
# A file with a variants line runs once per variant; every line of the output names the variant.
printf 'variants 8.4 9.3.5\nboot\nat 1 finger down\nat 1.1 finger up\nexpect op _menuButtonDown: at 1.3 by $plugin\nios9 expect op device.screenOff\n' >both.scn
out="$("$sim" both.scn mine.scn --quiet --summary --junit v.xml 2>&1)"; check variants-total 1 $? "$out" "total: 2 files, 3 runs (1 failed, 0 bad input), 27 expectations: 26 passed, 1 failed"
check variants-summary 1 1 "$out" "both.scn [8.4]: 1 expectations: 1 passed, 0 failed"
check variants-failure 1 1 "$out" "both.scn:6: [9.3.5] expected op device.screenOff"
check variants-gestures 1 1 "$out" "both.scn [9.3.5]: 1 gestures"
grep -qF '<testcase classname="tactora-sim" name="both.scn [9.3.5]">' v.xml || { echo "FAIL junit variant"; failures=$((failures + 1)); }
out="$("$sim" both.scn mine.scn --quiet --variant 8.4 2>&1)"; check one-variant 0 $? "$out" "total: 2 files (0 failed, 0 bad input), 25 expectations"
out="$("$sim" both.scn --quiet --variant 7.0 2>&1)"; check unknown-variant 2 $? "$out" "both.scn:1: no variant '7.0' (variants: 8.4, 9.3.5)"
out="$("$sim" both.scn --quiet --expect-trace saved.txt 2>&1)"; check variants-one-trace 2 $? "$out" "--expect-trace takes one scenario (or one variant: --variant VERSION)"
# An output file that is one of the inputs is refused before anything is run or written.
cp mine.scn keep.scn
mkdir -p dir && cp mine.scn dir/in.scn
out="$("$sim" keep.scn --out keep.scn 2>&1)"; check out-is-scenario 2 $? "$out" "tactora-sim: --out keep.scn is the scenario keep.scn"
out="$("$sim" dir --quiet --junit ./dir/../dir/in.scn 2>&1)"; check junit-is-scenario 2 $? "$out" "--junit ./dir/../dir/in.scn is the scenario dir/in.scn"
out="$("$sim" mine.scn --expect-trace saved.txt --out saved.txt 2>&1)"; check out-is-saved-trace 2 $? "$out" "--out saved.txt is the saved trace saved.txt"
cmp -s keep.scn mine.scn && cmp -s dir/in.scn mine.scn || { echo "FAIL a refused output changed an input"; failures=$((failures + 1)); }
"$sim" mine.scn --out saved2.txt 2>/dev/null; cmp -s saved.txt saved2.txt || { echo "FAIL the saved trace changed"; failures=$((failures + 1)); }
# Each run's phone lives in a folder of its own under the temporary folder, gone with the run,
# whatever the run wrote, removed or failed on.
mkdir tmp
TMPDIR="$work/tmp" "$sim" "$src/tests/scenarios" mine.scn fails.scn --quiet >/dev/null 2>&1
[[ -z "$(ls -A tmp)" ]] || { echo "FAIL runs left in the temporary folder: $(ls -A tmp)"; failures=$((failures + 1)); }
out="$(TMPDIR="$work/none" "$sim" mine.scn --quiet 2>&1)"; check tmpdir-honoured 2 $? "$out" "cannot create a temporary device root under $work/none: No such file or directory"
exit $((failures > 0))
