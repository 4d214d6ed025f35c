#!/usr/bin/env bash
# Reads one generated recorder file (about 200 MB) with the saved-file reader, Python's csv
# module (each line split and its 24 values through float()) and pandas.read_csv when it is
# installed, in one run; then graphs a file of about 1 GB headless and reports its peak
# resident memory. The generated files go to a temporary folder and are removed at the end.
#
#   bash quirlo/recording/bench/compare_readers.sh [build-dir]
#
# PYTHON names the interpreter (default python3; Debian's python3-pandas is for
# /usr/bin/python3).
set -euo pipefail
build=${1:-build}
python=${PYTHON:-python3}
bench="$build/quirlo/recording/bench/qrec_reader_bench"
headless="$build/bin/quirlo-headless"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bench" --make "$work/200mb.csv" 200
lines=$(($(wc -l < "$work/200mb.csv") - 2))
echo "file: $(du -m "$work/200mb.csv" | cut -f1) MB, $lines data lines"

QUIRLO_READER_BENCH_FILE="$work/200mb.csv" "$bench" --benchmark_filter='BM_(ReaderNext|GraphDigest)'

"$python" - "$work/200mb.csv" <<'PY'
import csv, sys, time
path = sys.argv[1]
start = time.perf_counter()
n = 0
with open(path, newline="") as f:
    rows = csv.reader(f)
    next(rows); next(rows)
    for row in rows:
        values = [float(x) for x in row[1:25]]
        n += 1
t = time.perf_counter() - start
print(f"python csv module: {n} lines in {t:.2f} s = {n / t / 1e6:.3f} M lines/s")
try:
    import pandas
except ImportError:
    print("pandas: not installed")
else:
    start = time.perf_counter()
    frame = pandas.read_csv(path, skiprows=[1], usecols=range(25))
    t = time.perf_counter() - start
    print(f"pandas.read_csv: {len(frame)} lines in {t:.2f} s = {len(frame) / t / 1e6:.3f} M lines/s")
PY

rm -f "$work/200mb.csv"
"$bench" --make "$work/1gb.csv" 1024
/usr/bin/time -v "$headless" --home "$work" --graph "$work/1gb.csv" 2> "$work/time.txt"
grep -E "Elapsed|Maximum resident" "$work/time.txt"
