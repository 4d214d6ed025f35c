#!/usr/bin/env bash
# The main job on a built-in default: builds Quirlo and its box emulator, starts the emulator on
# a pseudo-terminal, points COM3 of a demo program folder at it and runs Quirlo on that port.
# Quirlo opens its window when a display is available, its readouts following the 24 channel
# values and its chart drawing traces 1-4, and runs headless otherwise (it then prints the status line and the 24 channel values
# once a second, written as the readouts show them). A new demo folder gets calibrated inputs
# and channels 1-24 assigned to the inputs, their totals and math channels. Ctrl-C ends both
# with the normal shut-down. DEMO_SECONDS=N stops after N seconds; DEMO_HEADLESS=1 forces the
# console.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quirlo quirlo-boxemu QLSim quirlo-calibrate \
  quirlo-channels quirlo-chart

bin=build/bin
home=${QUIRLO_DEMO_HOME:-$PWD/build/demo-home}
mkdir -p "$home"
link="$home/box.pty"
rm -f "$link"

"$bin/quirlo-boxemu" --pty --pty-link "$link" >/dev/null &
emulator=$!
trap 'kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$link" ] && break; sleep 0.05; done
[ -s "$link" ] || { echo "demo: the box emulator did not start" >&2; exit 1; }
device=$(cat "$link")

# COM3 -> the emulator's pseudo-terminal; every other setting of the demo folder is kept.
ini="$home/settings.ini"
touch "$ini"
if grep -q '^\[PORTS\]' "$ini"; then
  sed -i '/^\[PORTS\]/,/^\[/{/^COM3=/d}' "$ini"
  sed -i "s|^\[PORTS\]|[PORTS]\nCOM3=$device|" "$ini"
else
  printf '\n[PORTS]\nCOM3=%s\n' "$device" >>"$ini"
fi
echo "demo: box emulator on $device (COM3), program folder $home"

# A new demo folder starts with every analog input calibrated 0-5 V -> 0..5 and the frequency
# inputs in counts per second, so the readouts show engineering values at once. Calibrations
# made later in the program are kept.
if [ ! -e "$home/analog/analog.txt" ]; then
  calibrate=(--home "$home")
  for n in 1 2 3 4 5 6 7 8; do calibrate+=(--analog "$n" --fixed 0-5V 0 5); done
  for n in 1 2 3 4 5 6; do calibrate+=(--rate "$n" --kfactor 1); done
  "$bin/quirlo-calibrate" "${calibrate[@]}"
fi

# A new demo folder also gets one data channel per input and four math channels, so that the
# channels differ from the start. Assignments made later in the program are kept.
if [ ! -e "$home/channels/chan.txt" ]; then
  channels=(--home "$home")
  for n in 1 2 3 4 5 6 7 8; do channels+=(--channel "$n" "analog:$n" --name "$n" "Analog $n" --units "$n" V); done
  for n in 1 2 3 4 5 6; do
    channels+=(--channel $((n + 8)) "rate:$n" --name $((n + 8)) "Rate $n" --units $((n + 8)) Hz)
    channels+=(--channel $((n + 14)) "total:$n" --name $((n + 14)) "Total $n" --units $((n + 14)) counts)
  done
  channels+=(--channel 21 'math:(ch1+ch2)/2' --name 21 "Mean of 1 and 2" --units 21 V)
  channels+=(--channel 22 'math:ch3-ch4' --name 22 "Difference 3-4" --units 22 V)
  channels+=(--channel 23 math:time --name 23 "Elapsed" --units 23 s)
  channels+=(--channel 24 'math:tot[ch1]' --name 24 "Integral of 1" --units 24 "V*s")
  "$bin/quirlo-channels" "${channels[@]}"
fi

# A new demo folder's chart shows traces 1-4 (Analog 1-4, the emulator's sines) on three
# vertical axes: they grow across the 19.8 s window, then scroll. Changes made later in the
# program are kept.
if [ ! -e "$home/chart/chartcfg.txt" ]; then
  "$bin/quirlo-chart" --home "$home" --show 1,2,3,4 >/dev/null
fi

args=(--home "$home" --port 3)
[ -n "${DEMO_SECONDS:-}" ] && args+=(--seconds "$DEMO_SECONDS")
if [ -n "${DEMO_HEADLESS:-}" ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
  args=(--headless "${args[@]}")
fi
"$bin/quirlo" "${args[@]}"
