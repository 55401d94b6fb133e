#!/usr/bin/env bash
# Builds the program and starts it in simulation on the example installation in demo/.
# Without a display it starts a virtual one (Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target vilo3700
# The program runs from its installation directory: the program file sits there.
install -m 755 "$root/build/source/vilo3700" "$root/demo/vilo3700"
cd "$root/demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./vilo3700 "$@"
fi
exec ./vilo3700 "$@"
