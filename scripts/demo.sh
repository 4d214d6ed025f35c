#!/usr/bin/env bash
# The main job on a built-in default: builds Quirlo and its box emulator, starts the emulator on
# a pseudo-terminal, points COM3 of a demo program folder at it and runs Quirlo on that port.
# A serial instrument (quirlo-instrument) on a second pseudo-terminal is COM5, read as serial
# input 1 (channels 7 and 8 show its two fields); the serial output goes to COM6, a third
# pseudo-terminal whose far side appends every line to build/demo-home/serial-out.log.
# Quirlo opens its window when a display is available, its readouts following the 24 channel
# values and its chart drawing traces 1-4, and runs headless otherwise (it then prints the
# status line and the 24 channel values once a second, written as the readouts show them) and
# records to Data/demo.csv of the demo folder ("Record"/"Stop" do it in the window). A new demo
# folder gets calibrated inputs and channels 1-24 assigned to the inputs, their totals and math
# channels. Ctrl-C ends Quirlo with the normal shut-down, and the emulators with it.
# DEMO_SECONDS=N stops after N seconds; DEMO_HEADLESS=1 forces the console.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quirlo quirlo-boxemu QLSim quirlo-calibrate \
  quirlo-channels quirlo-instrument quirlo-serial quirlo-chart

bin=build/bin
home=${QUIRLO_DEMO_HOME:-$PWD/build/demo-home}
mkdir -p "$home"
link="$home/box.pty"
instrument_link="$home/instrument.pty"
output_link="$home/serial-out.pty"
rm -f "$link" "$instrument_link" "$output_link"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT
"$bin/quirlo-boxemu" --pty --pty-link "$link" >/dev/null &
pids+=($!)
# The instrument: two fields, ten lines a second, comma-delimited, CR LF.
"$bin/quirlo-instrument" --pty --pty-link "$instrument_link" --field sine:20:100:10 \
  --field ramp:50:50:30 --rate 10 >/dev/null &
pids+=($!)
# The far side of the serial output: sends nothing, logs what it hears.
"$bin/quirlo-instrument" --pty --pty-link "$output_link" --rate 0 \
  --listen "$home/serial-out.log" >/dev/null &
pids+=($!)
wait_for() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  echo "demo: $2 did not start" >&2
  exit 1
}
wait_for "$link" "the box emulator"
wait_for "$instrument_link" "the serial instrument"
wait_for "$output_link" "the serial output's listener"
device=$(cat "$link")

# COM3 -> the box, COM5 -> the instrument, COM6 -> the output's listener; every other
# setting of the demo folder is kept.
ini="$home/settings.ini"
touch "$ini"
map_port() {
  if grep -q '^\[PORTS\]' "$ini"; then
    sed -i "/^\[PORTS\]/,/^\[/{/^$1=/d}" "$ini"
    sed -i "s|^\[PORTS\]|[PORTS]\n$1=$2|" "$ini"
  else
    printf '\n[PORTS]\n%s=%s\n' "$1" "$2" >>"$ini"
  fi
}
map_port COM3 "$device"
map_port COM5 "$(cat "$instrument_link")"
map_port COM6 "$(cat "$output_link")"
echo "demo: box emulator on $device (COM3), instrument on $(cat "$instrument_link") (COM5)," \
  "serial output to $(cat "$output_link") (COM6, logged to $home/serial-out.log)," \
  "program folder $home"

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

# A demo folder without serial settings reads the instrument as serial input 1 into channels
# 7 and 8 and sends the time and channels 1, 7 and 8 once a second. Settings made later in
# the program are kept.
if [ ! -e "$home/serial input/serial in.txt" ]; then
  "$bin/quirlo-serial" --home "$home" --input 1 port=5,baud=19200,terminator=CRLF \
    --output "port=6,baud=19200,items=time;1;7;8,rate=1000,delimiter=comma,terminator=CRLF"
  "$bin/quirlo-channels" --home "$home" \
    --channel 7 serial:1:1 --name 7 "Instrument 1" --units 7 bar \
    --channel 8 serial:1:2 --name 8 "Instrument 2" --units 8 "%"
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
  args=(--headless "${args[@]}" --record demo.csv)
  echo "demo: recording to $home/Data/demo.csv; follow the live line with: nc 127.0.0.1 9000"
fi
"$bin/quirlo" "${args[@]}"
