#!/bin/sh
# scripts/check-layers on small trees of its own: a tree that keeps to the
# layers passes; each include that breaks them (upward, between two front
# ends, the window module reaching past module.h) is one line, and fails.
set -eu
CHECK="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "$2" > "$tree/$1"; }
put src/pc/clock.h '#pragma once'
put src/run/runner.h '#include "pc/clock.h"'
put src/web/page.h '#include "run/runner.h"'
put src/window/module.h '#pragma once'
put src/window/view.cpp '#include "window/module.h"'
put src/window/window.cpp '#include "window/module.h"
#include "run/runner.h"'
"$CHECK" "$tree" || { echo "FAIL: a tree that keeps to the layers was refused"; exit 1; }

put src/pc/timer.cpp '#include "run/runner.h"'
put src/window/window.cpp '#include "web/page.h"'
put src/window/view.cpp '#include "pc/clock.h"'
if out=$("$CHECK" "$tree"); then echo "FAIL: bad includes passed"; exit 1; fi
printf '%s\n' "$out"
expect() {
    printf '%s\n' "$out" | grep -qF "$1" || { echo "FAIL: no line saying: $1"; exit 1; }
}
expect 'src/pc/timer.cpp:1: pc/ includes "run/runner.h", a layer it may not include (run/)'
expect 'src/window/window.cpp:1: window/ includes "web/page.h", another front end (web/)'
expect 'src/window/view.cpp:1: the window module includes "pc/clock.h"'
[ "$(printf '%s\n' "$out" | wc -l)" -eq 3 ] || { echo "FAIL: not one line per bad include"; exit 1; }
echo "ok"
