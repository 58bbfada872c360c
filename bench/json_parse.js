// The anchor of the provider-list benchmark: node's JSON.parse of the same file, read, decoded and parsed once in
// a fresh process.
//   node json_parse.js <list.json>
// Prints "JSON.parse items=<n> seconds=<file to values>".
'use strict'
const fs = require('fs')

const start = process.hrtime.bigint()
const list = JSON.parse(fs.readFileSync(process.argv[2]).toString('utf8'))
const seconds = Number(process.hrtime.bigint() - start) / 1e9
console.log(`JSON.parse items=${list.length} seconds=${seconds.toFixed(6)}`)
