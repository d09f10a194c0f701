#!/usr/bin/env bash
# ADPCM decoding speed of zol and of ffmpeg on the same file: a minute of stereo 44.1 kHz
# audio that ffmpeg encodes, as MS-ADPCM (adpcm_ms, the default) or IMA ADPCM (adpcm_ima_wav).
# Prints MB of input per second for both.
#   bench/adpcm/compare_ffmpeg.sh build/bench/adpcm/zol_bench_adpcm [adpcm_ms|adpcm_ima_wav]
set -euo pipefail
bench=${1:?usage: compare_ffmpeg.sh path/to/zol_bench_adpcm [adpcm_ms|adpcm_ima_wav]}
codec=${2:-adpcm_ms}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/minute.wav
ffmpeg -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=0.5*sin(440*2*PI*t)|0.3*sin(660*2*PI*t)+0.1*random(0):s=44100:d=60" -c:a "$codec" "$file"
bytes=$(stat -c %s "$file")
passes=20

# ffmpeg: user CPU time of decoding the file $passes times, less that of only reading it.
utime() { ffmpeg -hide_banner -nostdin -benchmark -stream_loop $((passes - 1)) -i "$file" "$@" -f null - 2>&1 |
  sed -n 's/.*bench: utime=\([0-9.]*\)s.*/\1/p'; }
decode=$(utime)
demux=$(utime -c copy)
ffmpeg_rate=$(awk -v b="$bytes" -v p="$passes" -v d="$decode" -v m="$demux" \
  'BEGIN { printf "%.1f", b * p / (d - m) / 1e6 }')

zol_rate=$(ZOL_BENCH_ADPCM_FILE=$file "$bench" --benchmark_filter=BM_DecodeAdpcmFile \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median/ { printf "%.1f", $6 / 1e6 }')

echo "file: $(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1e6 }') MB, 60 s of stereo 44100 Hz $codec"
echo "zol:    $zol_rate MB/s"
echo "ffmpeg: $ffmpeg_rate MB/s (decoding only: its demuxing time is taken off)"
