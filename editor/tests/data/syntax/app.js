#!/usr/bin/env node
'use strict';
import { readFile } from "node:fs/promises";
const big = 1_000_000n, hex = 0xFF_FF, f = 1.5e-3, o = 0o17;
let a = b / c / d, re = /[/\]]+\/x/gi;
if (ok) x = /re/.test(s) ? 1 : 2;
const t = `sum ${a + `inner ${b}`} and ${ {k: 1}.k } end`;
const multi = `line one
line two ${x}`;
class Point {
  #x = 0;
  static #count = 0;
  get x() { return this.#x; }
  async *gen() { yield await fetch(url)?.json?.(); }
}
obj.prop ??= value ?? other; i++ / 2;
/* block
   comment */ x = y // trailing
