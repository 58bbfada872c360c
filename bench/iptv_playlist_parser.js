// Times the npm package iptv-playlist-parser on an M3U file, for comparison with bench_m3u_parse.
//   NODE_PATH=<folder with node_modules> node iptv_playlist_parser.js <playlist.m3u> [runs = 3]
// The last line is machine-readable: "iptv-playlist-parser entries=<n> seconds=<best parse time>".
'use strict'
const fs = require('fs')
const parser = require('iptv-playlist-parser')

const file = process.argv[2]
const runs = Math.max(1, parseInt(process.argv[3] || '3', 10))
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
