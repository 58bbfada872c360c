// The anchor of the M3U benchmark: the npm package iptv-playlist-parser on the same file.
//   NODE_PATH=<folder with node_modules> node iptv_playlist_parser.js <playlist.m3u> [runs = 3]
//     Best of the runs; the last line is machine-readable: "iptv-playlist-parser entries=<n> seconds=<parse>".
//   ... iptv_playlist_parser.js <playlist.m3u> once
//     The file read, decoded and parsed once in this fresh process: "iptv-playlist-parser entries=<n>
//     seconds=<file to entries>".
//   ... iptv_playlist_parser.js <playlist.m3u> dump <out.tsv>
//     Title, address, group, tvg-id and logo of every entry, one line each, tab-separated, the title trimmed.
'use strict'
const fs = require('fs')
const parser = require('iptv-playlist-parser')

const file = process.argv[2]
const mode = process.argv[3] || ''

if (mode === 'once') {
  const start = process.hrtime.bigint()
  const result = parser.parse(fs.readFileSync(file).toString('utf8'))
  const seconds = Number(process.hrtime.bigint() - start) / 1e9
  console.log(`iptv-playlist-parser entries=${result.items.length} seconds=${seconds.toFixed(6)}`)
  process.exit(0)
}

if (mode === 'dump') {
  const result = parser.parse(fs.readFileSync(file).toString('utf8'))
  const lines = result.items.map(item =>
    [item.name.trim(), item.url, item.group.title, item.tvg.id, item.tvg.logo].join('\t'))
  fs.writeFileSync(process.argv[4], lines.length ? lines.join('\n') + '\n' : '')
  process.exit(0)
}

const runs = Math.max(1, parseInt(mode || '3', 10))
const bytes = fs.readFileSync(file)
let best = Infinity
let bestDecode = Infinity
let entries = 0
for (let run = 0; run < runs; run++) {
  const start = process.hrtime.bigint()
  const text = bytes.toString('utf8')
  const decoded = process.hrtime.bigint()
  const result = parser.parse(text)
  const done = process.hrtime.bigint()
  entries = result.items.length
  bestDecode = Math.min(bestDecode, Number(decoded - start) / 1e9)
  best = Math.min(best, Number(done - decoded) / 1e9)
}
const mb = bytes.length / 1e6
console.log(`iptv-playlist-parser, best of ${runs} runs:`)
console.log(`  decode UTF-8 ${(bestDecode * 1e3).toFixed(1)} ms`)
console.log(`  parse        ${(best * 1e3).toFixed(1)} ms  ${(mb / best).toFixed(0)} MB/s  ${(entries / best).toFixed(0)} entries/s`)
console.log(`iptv-playlist-parser entries=${entries} seconds=${best.toFixed(6)}`)
