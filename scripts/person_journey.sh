#!/usr/bin/env bash
# A person's whole journey through the program, run by hand (never by `make test`): four kinds of
# clips made with the ffmpeg program go through the main window (Add Video, chapters, the second
# audio language, a subtitles file, a template background, Save As), the package is reopened in a
# new process with File > Open, the preview shows the menu, the Burn sheet produces a DVD folder
# and an ISO image, and lsdvd, libdvdread, libdvdnav and ffprobe read both back.
#
#     scripts/person_journey.sh [work folder]
#
# Builds only what the journey needs, in BUILD_DIR (default build/asan, configured with the asan
# preset when missing; a tree configured by hand, e.g. a release one, works too) with JOBS jobs
# (default 3). Prints one PASS/FAIL line per check and the folder of the screenshots; exits 1
# when any check failed.
set -u

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build/asan}"
jobs="${JOBS:-3}"
work="$(realpath -m "${1:-$build/journey}")"

cd "$here" || exit 1
if [ ! -f "$build/build.ninja" ]; then
    if [ "$build" = "$here/build/asan" ]; then
        cmake --preset asan >/dev/null || { echo "FAIL configure: cmake --preset asan"; exit 1; }
    else
        echo "FAIL configure: $build is not a configured build tree"
        exit 1
    fi
fi
if ! cmake --build "$build" -j "$jobs" --target discwright-person-journey; then
    echo "FAIL build: discwright-person-journey (is libdvdnav-dev installed? see scripts/packages.txt)"
    exit 1
fi
program="$build/discwright-person-journey"
[ -x "$program" ] || { echo "FAIL build: $program is missing (libdvdnav not found?)"; exit 1; }

# The windows are offscreen, pressed through Qt's own events. With JOURNEY_X11=1 they are real X
# windows on a private Xvfb the program starts (no window manager), pressed with the real
# pointer (xdotool); a press that finds another window on top says so.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ "${JOURNEY_X11:-0}" = 1 ] \
    && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    export DISCWRIGHT_JOURNEY_X11=1
else
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
export DISCWRIGHT_FATAL_ASSERTS="${DISCWRIGHT_FATAL_ASSERTS:-1}"
# The tests' leak suppressions, and the system D-Bus library's: on X the platform opens a session
# bus connection whose buffers libdbus keeps for the life of the process.
suppressions="$(mktemp)"
trap 'rm -f "$suppressions"' EXIT
cat "$here/cmake/LeakSanitizer.supp" >"$suppressions"
echo "leak:libdbus-1.so" >>"$suppressions"
export LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

rm -f "$work".prepare.log "$work".produce.log "$work".check.log
status=0
# Each step is a process of its own: the package is reopened by a program that never saw it made.
for step in prepare produce check; do
    echo "== $step"
    log="$work.$step.log"
    mkdir -p "$(dirname "$log")"
    "$program" "$work" "$step" >"$log" 2>&1
    code=$?
    grep -E '^(PASS|FAIL) ' "$log"
    if [ $code -ne 0 ]; then
        status=1
        if ! grep -q '^FAIL ' "$log"; then
            echo "FAIL $step ended with status $code (see $log)"
            tail -n 20 "$log"
        fi
        # Nothing after a step that failed has anything to work on.
        [ "$step" = check ] || break
    fi
done

echo
echo "screenshots: $work/shots"
echo "logs: $work.prepare.log $work.produce.log $work.check.log"
passed=$(cat "$work".*.log 2>/dev/null | grep -c '^PASS ')
failed=$(cat "$work".*.log 2>/dev/null | grep -c '^FAIL ')
if [ $status -eq 0 ]; then
    echo "PASS the journey: $passed checks passed"
else
    echo "FAIL the journey: $failed of $((passed + failed)) checks failed"
fi
exit $status
