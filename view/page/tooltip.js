// Hover tooltips: the element nearest the pointer within a few pixels;
// symbols lie over junctions and win over them, so every one can be
// reached.

import { $, clear, h } from './dom.js';
import { fmt } from './format.js';
import { pressUnit, pressureAt, state } from './state.js';
import { junctionName, nodeEndName, pipeName, symbolName } from './names.js';
import { els, isClosed, mapRect, nodeXY, toScreen, viewMoved } from './map.js';
import { drag, pinch } from './input.js';

function distanceToSegment(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const l2 = dx * dx + dy * dy;
  let t = l2 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
  t = Math.max(0, Math.min(1, t));
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

export function pick(p) {
  const d = state.d;
  let best = null, bestD = Infinity;
  const consider = (q, reach, e) => {
    const dist = Math.hypot(p[0] - q[0], p[1] - q[1]);
    if (dist <= reach && dist / reach < bestD) { bestD = dist / reach; best = e; }
  };
  const sr = 10 * d.symbolScale;
  d.symbols.forEach((sy, s) => consider(toScreen(nodeXY(sy.node)), sr, { kind: 'symbol', i: s }));
  for (let i = 0; i < d.np; ++i) if (els.marks[i]) consider(d.geo[i].mid, 8 * d.symbolScale, { kind: 'pipe', i });
  if (best) return best;
  for (let j = 0; j < d.nj; ++j) consider(toScreen(nodeXY(j)), Math.max(9, d.jr + 3), { kind: 'junction', i: j });
  if (best) return best;
  bestD = 7;
  for (let i = 0; i < d.np; ++i) {
    const g = d.geo[i];
    const dist = Math.min(distanceToSegment(p, g.a, g.mid), distanceToSegment(p, g.mid, g.b));
    if (dist < bestD) { bestD = dist; best = { kind: 'pipe', i }; }
  }
  return best;
}

const row = (k, v) => h('tr', null, h('td', null, k), h('td', null, v));

function tipContent(e) {
  const d = state.d, set = d.set, u = d.u, s = d.sols[state.sol];
  const rows = [];
  if (e.kind === 'junction' || (e.kind === 'symbol' && d.symbols[e.i].junction >= 0)) {
    const j = e.kind === 'junction' ? e.i : d.symbols[e.i].junction;
    const sym = d.symbolOfJunction[j] >= 0 ? d.symbols[d.symbolOfJunction[j]] : null;
    if (sym && s && sym.level >= 0) rows.push(row('water surface', `${fmt(s.f[sym.level])} ${u.len}`));
    if (s) rows.push(row('grade', `${fmt(s.g[j])} ${u.len}`));
    rows.push(row('elevation', set.je[j] === 0 ? 'none given' : `${fmt(set.je[j])} ${u.len}`));
    if (s) { const p = pressureAt(state.sol, j); rows.push(row('pressure', p === null ? '— (no elevation)' : `${fmt(p, 2)} ${pressUnit()}${p < 0 ? ' (negative)' : ''}`)); }
    return [h('b', null, junctionName(j)), h('table', null, rows)];
  }
  if (e.kind === 'symbol') {
    const sy = d.symbols[e.i];
    if (s && sy.level >= 0) rows.push(row(sy.kind === 2 ? 'water surface' : sy.kind === 3 ? 'set grade' : 'grade', `${fmt(s.f[sy.level])} ${u.len}`));
    if (sy.kind === 2 && sy.range) rows.push(row('over the run', `${fmt(sy.range[0])} – ${fmt(sy.range[1])} ${u.len}`));
    return [h('b', null, symbolName(sy)), h('table', null, rows)];
  }
  const i = e.i;
  rows.push(row('from – to', `${nodeEndName(set.pa[i])} – ${nodeEndName(set.pb[i])}`));
  rows.push(row('diameter', `${fmt(set.pd[i], 2)} ${u.dia}`));
  if (s) {
    if (isClosed(s, i)) rows.push(row('state', 'closed (no flow)'));
    else {
      const q = d.flows[state.sol][i];
      rows.push(row('flow', `${fmt(q)} ${u.flow}` + (set.rev[i] && q !== null ? ` (${fmt(-q)} in the INP link's direction)` : '')));
      rows.push(row('velocity', `${fmt(s.v[i])} ${u.vel}`));
      rows.push(row('head loss', `${fmt(s.h[i])} ${u.hl}`));
    }
    const k = set.mp.indexOf(i);
    if (k >= 0) rows.push(row('pump head', `${fmt(s.m[k])} ${u.len}`));
  }
  return [h('b', null, pipeName(i)), h('table', null, rows)];
}

function mark(e, on) {
  if (!e) return;
  const el = e.kind === 'junction' ? els.junctions[e.i] : e.kind === 'pipe' ? els.pipes[e.i] : e.kind === 'symbol' ? els.symbols[e.i] : null;
  if (el) el.classList.toggle('hover', on);
}

let lastPointer = null;
export function updateHover(ev) {
  if (ev) lastPointer = { x: ev.clientX, y: ev.clientY };
  const tip = $('tip');
  if (!lastPointer || drag || pinch || viewMoved()) { tip.style.display = 'none'; return; }
  const r = mapRect();
  const p = [lastPointer.x - r.left, lastPointer.y - r.top];
  const inside = p[0] >= 0 && p[1] >= 0 && p[0] <= r.width && p[1] <= r.height;
  const e = inside ? pick(p) : null;
  mark(state.hover, false);
  state.hover = e;
  mark(e, true);
  if (!e) { tip.style.display = 'none'; return; }
  clear(tip).append(...tipContent(e));
  tip.style.display = 'block';
  const tw = tip.offsetWidth, th = tip.offsetHeight;
  let x = lastPointer.x + 14, y = lastPointer.y + 14;
  if (x + tw > window.innerWidth - 4) x = Math.max(4, lastPointer.x - tw - 14);
  if (y + th > window.innerHeight - 4) y = Math.max(4, lastPointer.y - th - 14);
  tip.style.left = x + 'px';
  tip.style.top = y + 'px';
}
