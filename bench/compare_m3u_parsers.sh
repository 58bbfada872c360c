#!/bin/sh
# Generates the 200,000-entry playlist and times our parser and the npm package iptv-playlist-parser on the same
# file, in one run. The package is installed into a temporary folder that is removed afterwards.
#   bench/compare_m3u_parsers.sh [build folder = build] [runs = 3]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_generate_catalog" "$work" 200000 1000 >/dev/null
(cd "$work" && npm install --silent --no-audit --no-fund --no-save iptv-playlist-parser@0.15.2 >/dev/null 2>&1)

"$build/bench/bench_m3u_parse" "$work/playlist.m3u" "$runs" | tee "$work/ours.txt"
NODE_PATH="$work/node_modules" node "$here/iptv_playlist_parser.js" "$work/playlist.m3u" "$runs" | tee "$work/theirs.txt"

ours=$(tail -n 1 "$work/ours.txt")
theirs=$(tail -n 1 "$work/theirs.txt")
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
echo "entries found: ours $(field "$ours" entries), iptv-playlist-parser $(field "$theirs" entries)"
awk -v ours="$(field "$ours" parse_seconds)" -v all="$(field "$ours" seconds)" -v theirs="$(field "$theirs" seconds)" \
    'BEGIN { printf "speed-up, bytes to entries: %.1fx; bytes to catalog records: %.1fx\n", theirs / ours, theirs / all }'
