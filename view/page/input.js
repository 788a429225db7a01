// Selection and search, and the map under pointer, wheel and keyboard.

import { $, clear, h } from './dom.js';
import { measure, state } from './state.js';
import { elementName, sameElement } from './names.js';
import { drawHighlight, drawPlaces, fit, map, mapRect, nodeXY, pipeScale, requestDraw, settleDraw, viewMoved } from './map.js';
import { updateCharts } from './plots.js';
import { baseName, downloadPng, downloadSvg } from './export.js';
import { pick, updateHover } from './tooltip.js';

// Selection and search

// `add` (shift-click, or the compare button held down on a touch
// screen, where there is no shift) puts the element beside those chosen.
export function select(e, add) {
  if (!e) return;
  add = add || state.addMode;
  const at = state.selection.findIndex((x) => sameElement(x, e));
  if (add) { if (at >= 0) state.selection.splice(at, 1); else state.selection.push(e); }
  else state.selection = [e];
  updateCharts();
  drawHighlight();
  // The plots of the element clicked are what the engineer wants next:
  // bring them into view, also when the panel lies under the map; but
  // not while elements are being added, so that on a phone the map
  // stays under the finger for the next one.
  const box = $('selection');
  if (!add && box.scrollIntoView) box.scrollIntoView({ block: 'nearest' });
}

function placeOf(e) {
  const d = state.d;
  if (e.kind === 'pipe') { const a = nodeXY(d.set.pa[e.i]), b = nodeXY(d.set.pb[e.i]); return [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]; }
  return nodeXY(e.kind === 'junction' ? e.i : d.symbols[e.i].node);
}
export function centreOn(e) {
  const r = mapRect();
  const v = state.view;
  const scale = pipeScale();
  if (scale < 60) v.s *= 60 / scale;
  const p = placeOf(e);
  v.ox = r.width / 2 - v.s * p[0];
  v.oy = r.height / 2 + v.s * p[1];
  drawPlaces();
}

// Elements whose id or number matches the text: exact first, then those
// that begin with it, then those that hold it.
export function search(text) {
  const d = state.d, set = d.set;
  const q = text.trim().toLowerCase();
  if (!q) return [];
  const found = [[], [], []];
  const consider = (names, e) => {
    let rank = 3;
    for (const n of names) {
      if (!n) continue;
      const t = String(n).toLowerCase();
      rank = Math.min(rank, t === q ? 0 : t.startsWith(q) ? 1 : t.includes(q) ? 2 : 3);
    }
    if (rank < 3) found[rank].push(e);
  };
  for (let j = 0; j < d.nj; ++j) if (d.symbolOfJunction[j] < 0) consider([set.jid[j], set.jn[j], 'J' + set.jn[j]], { kind: 'junction', i: j });
  for (let i = 0; i < d.np; ++i) consider([set.pid[i], set.pn[i], 'P' + set.pn[i]], { kind: 'pipe', i });
  d.symbols.forEach((sy, s) => consider([sy.id, ...sy.fixed.map((k) => set.pn[set.fp[k]]), sy.junction >= 0 ? set.jn[sy.junction] : null], { kind: 'symbol', i: s }));
  return found.flat();
}

export function showSearch() {
  const found = search($('search').value);
  const list = clear($('search-results'));
  if (!$('search').value.trim()) return;
  if (!found.length) { list.append(h('div', { class: 'empty' }, 'Nothing of that id or number.')); return; }
  for (const e of found.slice(0, 12)) list.append(h('button', { type: 'button', onclick: () => { select(e, false); centreOn(e); } }, elementName(e)));
  if (found.length > 12) list.append(h('div', { class: 'empty' }, `${found.length - 12} more`));
}

// ---------------------------------------------------------------------
// Interaction: pointer events, so that a finger pans the map as a mouse
// does.

// One pointer pans; two (fingers) pinch: the place between them stays
// under them while the distance between them zooms.
export let drag = null, pinch = null;
export const pointers = new Map();
const startDrag = (id, x, y, moved) => { drag = { x, y, ox: state.view.ox, oy: state.view.oy, moved, id }; };
map.addEventListener('pointerdown', (ev) => {
  pointers.set(ev.pointerId, [ev.clientX, ev.clientY]);
  if (pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    const r = mapRect();
    pinch = { dist: Math.hypot(a[0] - b[0], a[1] - b[1]) || 1, x: (a[0] + b[0]) / 2 - r.left, y: (a[1] + b[1]) / 2 - r.top, view: { ...state.view } };
    drag = null;
    return;
  }
  if (pointers.size > 2) return;
  startDrag(ev.pointerId, ev.clientX, ev.clientY, false);
  map.classList.add('dragging');
});
window.addEventListener('pointermove', (ev) => {
  if (pointers.has(ev.pointerId)) pointers.set(ev.pointerId, [ev.clientX, ev.clientY]);
  if (pinch) {
    const [a, b] = [...pointers.values()];
    if (!b) return;
    const r = mapRect();
    const x = (a[0] + b[0]) / 2 - r.left, y = (a[1] + b[1]) / 2 - r.top;
    const v0 = pinch.view, s = v0.s * Math.hypot(a[0] - b[0], a[1] - b[1]) / pinch.dist;
    Object.assign(state.view, { s, ox: x - s * (pinch.x - v0.ox) / v0.s, oy: y + s * (v0.oy - pinch.y) / v0.s });
    requestDraw();
    return;
  }
  if (drag && drag.id === ev.pointerId) {
    const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
    if (Math.abs(dx) + Math.abs(dy) > 4) drag.moved = true;
    if (drag.moved) {
      state.view.ox = drag.ox + dx;
      state.view.oy = drag.oy + dy;
      requestDraw();
      return;
    }
  }
  if (ev.pointerType === 'mouse') updateHover(ev);
});
function pointerEnd(ev, cancelled) {
  if (!pointers.delete(ev.pointerId)) return;
  if (pinch) {
    // The finger left on the map pans on, and its lifting selects nothing.
    pinch = null;
    const [rest] = [...pointers.entries()];
    if (rest) startDrag(rest[0], rest[1][0], rest[1][1], true);
    return;
  }
  if (!drag || drag.id !== ev.pointerId) return;
  const moved = drag.moved;
  drag = null;
  map.classList.remove('dragging');
  if (moved || cancelled) { settleDraw(); return; }
  if (ev.target.closest && ev.target.closest('#map')) {
    if (viewMoved()) drawPlaces();
    const r = mapRect();
    const e = pick([ev.clientX - r.left, ev.clientY - r.top]);
    if (ev.pointerType !== 'mouse') updateHover(ev);
    if (e) select(e, ev.shiftKey || ev.ctrlKey || ev.metaKey);
  }
}
window.addEventListener('pointerup', (ev) => pointerEnd(ev, false));
window.addEventListener('pointercancel', (ev) => pointerEnd(ev, true));
function zoomAt(px, py, factor) {
  const v = state.view;
  v.ox = px - (px - v.ox) * factor;
  v.oy = py - (py - v.oy) * factor;
  v.s *= factor;
  requestDraw();
}
map.addEventListener('wheel', (ev) => {
  ev.preventDefault();
  const r = mapRect();
  zoomAt(ev.clientX - r.left, ev.clientY - r.top, Math.exp(-ev.deltaY * 0.0015));
}, { passive: false });
const centre = () => { const r = mapRect(); return [r.width / 2, r.height / 2]; };
// The map by keyboard: arrows pan (with shift, further), + and - zoom,
// 0 shows the whole network.
map.addEventListener('keydown', (ev) => {
  if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
  const r = mapRect();
  const step = (ev.shiftKey ? 0.5 : 0.15) * Math.min(r.width, r.height);
  const pan = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] }[ev.key];
  if (pan) { state.view.ox += pan[0]; state.view.oy += pan[1]; requestDraw(); }
  else if (ev.key === '+' || ev.key === '=') zoomAt(...centre(), 1.4);
  else if (ev.key === '-' || ev.key === '_') zoomAt(...centre(), 1 / 1.4);
  else if (ev.key === '0' || ev.key === 'Home') { fit(); requestDraw(); }
  else return;
  ev.preventDefault();
});
// Keys and the wheel end no gesture of their own: the large network is
// placed anew once they pause (settleDraw after the last frame).
$('zoom-in').addEventListener('click', () => zoomAt(...centre(), 1.4));
$('zoom-out').addEventListener('click', () => zoomAt(...centre(), 1 / 1.4));
$('zoom-fit').addEventListener('click', () => { fit(); requestDraw(); });
$('map-svg').addEventListener('click', () => downloadSvg(map, baseName() + '-map.svg'));
$('map-png').addEventListener('click', () => downloadPng(map, baseName() + '-map.png'));
let lastSize = null;
window.addEventListener('resize', () => {
  measure();
  const r = mapRect();
  const size = Math.round(r.width) + 'x' + Math.round(r.height);
  if (size === lastSize) return;
  lastSize = size;
  fit();
  requestDraw();
});
