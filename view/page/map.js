// The network map: places on the screen, the elements of a data set and
// their drawing.

import { $, clear, svg } from './dom.js';
import { PRESS_TABLE, SEQ_TABLE, ramp } from './colours.js';
import { fmt } from './format.js';
import { pressFactor, pressureAt, state, ui } from './state.js';
import { symbolShort } from './names.js';
import { updateHover } from './tooltip.js';
import { pointers } from './input.js';

export const map = $('map');
// The map's place on the screen, from its box, which holds still while
// the map itself is moved as a picture during a gesture (requestDraw).
const mapbox = $('mapbox');
export function mapRect() {
  const b = mapbox.getBoundingClientRect();
  const left = b.left + mapbox.clientLeft, top = b.top + mapbox.clientTop;
  return { left, top, width: mapbox.clientWidth, height: mapbox.clientHeight, right: left + mapbox.clientWidth, bottom: top + mapbox.clientHeight };
}
const layers = {};

export let els = null;  // the drawn elements of the data set shown

// ---------------------------------------------------------------------
// Map: world coordinates to the screen

export function nodeXY(i) { const xy = state.d.set.xy; return [xy[2 * i], xy[2 * i + 1]]; }
export function toScreen(p) { const v = state.view; return [v.ox + v.s * p[0], v.oy - v.s * p[1]]; }

export function fit() {
  const xy = state.d.set.xy;
  if (xy.length === 0) return;
  let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
  for (let i = 0; i < xy.length; i += 2) {
    x0 = Math.min(x0, xy[i]); x1 = Math.max(x1, xy[i]);
    y0 = Math.min(y0, xy[i + 1]); y1 = Math.max(y1, xy[i + 1]);
  }
  const r = mapRect();
  const pad = (r.width < 500 ? 18 : 36) * ui;
  const w = Math.max(x1 - x0, 1e-9), hh = Math.max(y1 - y0, 1e-9);
  // The colour key, the buttons and the note on the layout lie over the
  // map's corners. The network goes beside, above or below them where it
  // then shows at least 70 % as large as over them; on a small screen
  // that is what keeps its corners from hiding under the key.
  // (Each with a margin of half a symbol, so that no symbol's edge lies under it.)
  const m = 10 * ui;
  const overlays = ['mapkey', 'zoom', 'layoutnote'].map((id) => {
    const b = $(id).getBoundingClientRect();
    return { left: b.left - r.left - m, right: b.right - r.left + m, top: b.top - r.top - m, bottom: b.bottom - r.top + m };
  }).filter((o) => o.right > o.left + 2 * m && o.bottom > o.top + 2 * m);
  const key = overlays[0], zoom = overlays[1];
  const whole = { left: pad, right: r.width - pad, top: pad, bottom: r.height - pad };
  const areas = [whole];
  if (key && zoom) {
    const bottom = overlays[2] ? Math.min(whole.bottom, overlays[2].top) : whole.bottom;
    areas.push(...[{ ...whole }, { ...whole, top: key.bottom }, { ...whole, right: zoom.left }, { ...whole, top: key.bottom, right: zoom.left },
      { ...whole, left: key.right, right: zoom.left }, { ...whole, top: Math.max(key.bottom, zoom.bottom) }].map((a) => ({ ...a, bottom })));
  }
  const place = (a) => {
    const s = Math.min((a.right - a.left) / w, (a.bottom - a.top) / hh);
    const scale = s > 0 && Number.isFinite(s) ? s : 1;
    return { s: scale, ox: (a.left + a.right) / 2 - scale * (x0 + x1) / 2, oy: (a.top + a.bottom) / 2 + scale * (y0 + y1) / 2 };
  };
  const covers = (v) => {
    for (let i = 0; i < xy.length; i += 2) {
      const x = v.ox + v.s * xy[i], y = v.oy - v.s * xy[i + 1];
      if (overlays.some((o) => x > o.left && x < o.right && y > o.top && y < o.bottom)) return true;
    }
    return false;
  };
  const first = place(whole);
  let best = first;
  if (areas.length > 1 && covers(first)) {
    const free = areas.slice(1).map(place).filter((v) => !covers(v)).sort((a, b) => b.s - a.s)[0];
    if (free && free.s >= 0.7 * first.s) best = free;
  }
  Object.assign(state.view, best);
}

// Typical pipe length on the screen, for the sizes of symbols.
export function pipeScale() {
  const d = state.d;
  if (d.medianLength === undefined) {
    const ls = [];
    for (let i = 0; i < d.np; ++i) {
      const a = nodeXY(d.set.pa[i]), b = nodeXY(d.set.pb[i]);
      const l = Math.hypot(a[0] - b[0], a[1] - b[1]);
      if (l > 0) ls.push(l);
    }
    ls.sort((p, q) => p - q);
    d.medianLength = ls.length ? ls[ls.length >> 1] : 1;
  }
  return d.medianLength * state.view.s;
}

// The drawn path of pipe i: straight, or an arc for a parallel pipe.
function pipeGeometry(i) {
  const d = state.d;
  const a = toScreen(nodeXY(d.set.pa[i])), b = toScreen(nodeXY(d.set.pb[i]));
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len = Math.hypot(dx, dy) || 1;
  const nx = -dy / len, ny = dx / len;
  const o = d.offset[i] * Math.min(14, len * 0.25);
  const mid = [(a[0] + b[0]) / 2 + nx * o, (a[1] + b[1]) / 2 + ny * o];
  const ctrl = [(a[0] + b[0]) / 2 + 2 * nx * o, (a[1] + b[1]) / 2 + 2 * ny * o];
  const path = o === 0 ? `M${a[0].toFixed(1)},${a[1].toFixed(1)}L${b[0].toFixed(1)},${b[1].toFixed(1)}`
    : `M${a[0].toFixed(1)},${a[1].toFixed(1)}Q${ctrl[0].toFixed(1)},${ctrl[1].toFixed(1)} ${b[0].toFixed(1)},${b[1].toFixed(1)}`;
  return { a, b, mid, len, angle: Math.atan2(dy, dx) * 180 / Math.PI, path };
}

// ---------------------------------------------------------------------
// Building the elements of a data set

export const SYMBOLS = {
  reservoir: 'M-7,-6h14v12h-14z',
  fixed: 'M-6,-6h12v12h-12z',
  prv: 'M-8,-6L0,0L-8,6zM8,-6L0,0L8,6z',
  valve: 'M-7,-5L0,0L-7,5zM7,-5L0,0L7,5z',
  arrow: 'M5,0L-4,-4.2L-2,0L-4,4.2z',
  waves: 'M-4.5,1.5q1.5,-2 3,0t3,0t3,0',
};

function symbolShape(kind, parent) {
  if (kind === 2) {
    parent.appendChild(svg('rect', { x: -7, y: -9, width: 14, height: 18, rx: 2, fill: '#fff', stroke: '#0b3d91', 'stroke-width': 1.6 }));
    return parent.appendChild(svg('rect', { x: -5.5, y: -7.5, width: 11, height: 15, fill: '#3b82c4' }));
  }
  if (kind === 3) {
    parent.appendChild(svg('path', { d: SYMBOLS.prv, fill: '#7b3fa0', stroke: '#3c1d52', 'stroke-width': 1 }));
  } else {
    parent.appendChild(svg('path', { d: kind === 1 ? SYMBOLS.reservoir : SYMBOLS.fixed, fill: '#0b3d91', stroke: '#061f4a', 'stroke-width': 1 }));
    parent.appendChild(svg('path', { d: SYMBOLS.waves, fill: 'none', stroke: '#9cc3ff', 'stroke-width': 1.3 }));
  }
  return null;
}

export function build() {
  const d = state.d, set = d.set;
  for (const name of ['highlight', 'pipes', 'arrows', 'junctions', 'marks', 'symbols', 'labels']) {
    if (layers[name]) layers[name].remove();
    layers[name] = map.appendChild(svg('g', { id: 'layer-' + name }));
  }
  els = { pipes: [], arrows: [], marks: [], symbols: [], tankFill: [], junctions: [], labels: [], arrowDir: [] };
  for (let i = 0; i < d.np; ++i) {
    els.pipes.push(layers.pipes.appendChild(svg('path', { class: set.pm[i] ? 'pipe added' : 'pipe', 'data-i': i, 'data-number': set.pn[i] })));
    els.arrows.push(layers.arrows.appendChild(svg('path', { class: 'arrow', d: SYMBOLS.arrow, fill: '#17212b', 'fill-opacity': '0.78', visibility: 'hidden' })));
    els.arrowDir.push(0);
    if (set.pump[i]) {
      els.marks[i] = layers.marks.appendChild(svg('g', { class: 'pump', 'data-i': i },
        svg('circle', { r: 7, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.6 }),
        svg('path', { d: 'M-3,-4.5L4.5,0L-3,4.5z', fill: '#17212b' })));
    } else if (set.valve[i] && d.fixedOf[i] < 0) {
      els.marks[i] = layers.marks.appendChild(svg('path', { class: 'valve', 'data-i': i, d: SYMBOLS.valve, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.4 }));
    }
  }
  d.symbols.forEach((sy, s) => {
    const g = layers.symbols.appendChild(svg('g', { class: 'symbol kind-' + sy.kind, 'data-s': s }));
    els.tankFill[s] = symbolShape(sy.kind, g);
    els.symbols.push(g);
  });
  for (let j = 0; j < d.nj; ++j) {
    els.junctions.push(layers.junctions.appendChild(svg('circle', { class: set.jm[j] ? 'junction added' : 'junction', 'data-j': j, 'data-number': set.jn[j] })));
  }
}

// ---------------------------------------------------------------------
// Drawing. Places change on a pan, zoom or resize (drawPlaces); a new
// solution changes only colours, widths, the arrows' direction and the
// tanks' fill (drawValues), so that stepping through time stays fast on
// large networks.

function pipeValue(s, i) { return state.pipeMode === 'velocity' ? s.v[i] : s.h[i]; }
export function pipeRange() { return state.pipeMode === 'velocity' ? state.d.vel : state.d.hl; }
function nodeValue(j) {
  const d = state.d;
  if (!d.sols[state.sol]) return null;
  return state.nodeMode === 'pressure' ? pressureAt(state.sol, j) : d.sols[state.sol].g[j];
}
export function nodeRange() {
  const d = state.d;
  return state.nodeMode === 'pressure' ? [d.pr[0] * pressFactor(), d.pr[1] * pressFactor()] : d.gr;
}
export const isClosed = (s, i) => s && s.v[i] === 0 && s.h[i] === 0;
export const pipeWidth = (q) => ui * (1.6 + 6.4 * Math.sqrt(Math.min(1, Math.abs(q) / state.d.qmax)));

// A pan or zoom: a small network is drawn anew at every frame; a large
// one (thousands of elements take hundreds of milliseconds to place)
// moves as a picture (a transform the browser applies without painting
// again) until the gesture has ended.
const LARGE = 2500;
let frame = 0, settle = 0;
let drawn = null;  // the view the elements were last placed for
export function requestDraw() {
  if (frame) return;
  frame = requestAnimationFrame(() => {
    frame = 0;
    const d = state.d;
    if (!drawn || d.np + d.nj + d.symbols.length < LARGE) { drawPlaces(); return; }
    const v = state.view, k = v.s / drawn.s;
    map.style.willChange = 'transform';
    map.style.transform = `translate(${(v.ox - k * drawn.ox).toFixed(2)}px,${(v.oy - k * drawn.oy).toFixed(2)}px) scale(${k.toFixed(5)})`;
    $('tip').style.display = 'none';
    clearTimeout(settle);
    settle = setTimeout(settleDraw, 200);
  });
}
export const viewMoved = () => drawn && (drawn.s !== state.view.s || drawn.ox !== state.view.ox || drawn.oy !== state.view.oy);
// Places the elements for the view shown, once no finger or button
// holds the map any more.
export function settleDraw() {
  clearTimeout(settle);
  if (pointers.size) return;
  if (viewMoved()) drawPlaces();
}

export function drawPlaces() {
  const d = state.d, set = d.set;
  drawn = { ...state.view };
  // Only when set: touching the map's style makes the browser style all
  // its elements again.
  if (map.style.transform) { map.style.transform = ''; map.style.willChange = ''; }
  const scale = pipeScale();
  d.symbolScale = ui * Math.max(0.75, Math.min(1.35, scale / 40 / ui));
  // A junction is at most a ninth of the median pipe on the screen, so
  // that a network of thousands of junctions shown whole is still seen
  // as pipes, and grows to full size as it is zoomed in.
  d.jr = Math.max(1, Math.min(6.5 * ui, scale / 9));
  const ss = d.symbolScale.toFixed(2);
  d.geo = [];
  for (let i = 0; i < d.np; ++i) {
    const g = pipeGeometry(i);
    d.geo.push(g);
    els.pipes[i].setAttribute('d', g.path);
    const mark = els.marks[i];
    if (mark) mark.setAttribute('transform', `translate(${g.mid[0].toFixed(1)},${g.mid[1].toFixed(1)}) rotate(${g.angle.toFixed(1)}) scale(${ss})`);
    els.arrowDir[i] = 0;  // placed again by drawValues
  }
  d.symbols.forEach((sy, s) => {
    const p = toScreen(nodeXY(sy.node));
    els.symbols[s].setAttribute('transform', `translate(${p[0].toFixed(1)},${p[1].toFixed(1)}) scale(${ss})`);
  });
  for (let j = 0; j < d.nj; ++j) {
    const c = els.junctions[j];
    const p = toScreen(nodeXY(j));
    c.setAttribute('cx', p[0].toFixed(1));
    c.setAttribute('cy', p[1].toFixed(1));
    c.setAttribute('r', d.jr.toFixed(2));
  }
  map.classList.toggle('dense', d.jr < 2.5);
  drawHighlight();
  drawLabels();
  drawValues();
}

export function drawValues() {
  const d = state.d, set = d.set;
  const s = d.sols[state.sol];
  const [, phi] = pipeRange();
  for (let i = 0; i < d.np; ++i) {
    const p = els.pipes[i];
    const closed = isClosed(s, i);
    const v = s ? pipeValue(s, i) : null;
    const q = s ? d.flows[state.sol][i] : null;
    p.setAttribute('stroke-width', closed || q === null ? (1.6 * ui).toFixed(1) : pipeWidth(q).toFixed(1));
    p.setAttribute('stroke', !s ? '#7d8a97' : closed ? '#8d98a3' : v === null ? '#000' : ramp(SEQ_TABLE, Math.abs(v) / (phi || 1)));
    if (p.classList.contains('closed') !== closed) p.classList.toggle('closed', closed);
    // The arrow shows the direction of flow; it is placed only when the
    // direction changes (or after a pan or zoom).
    const g = d.geo[i];
    const dir = s && !closed && q !== null && q !== 0 && !set.pump[i] && g.len > 34 ? (q < 0 ? -1 : 1) : 0;
    if (dir !== els.arrowDir[i]) {
      const arrow = els.arrows[i];
      if (dir === 0) arrow.setAttribute('visibility', 'hidden');
      else {
        const angle = g.angle + (dir < 0 ? 180 : 0);
        arrow.setAttribute('transform', `translate(${g.mid[0].toFixed(1)},${g.mid[1].toFixed(1)}) rotate(${angle.toFixed(1)}) scale(${(1.3 * d.symbolScale).toFixed(2)})`);
        if (els.arrowDir[i] === 0) arrow.setAttribute('visibility', 'visible');
      }
      els.arrowDir[i] = dir;
    }
    if (set.pump[i]) els.marks[i].firstChild.setAttribute('fill', closed ? '#d9dee3' : '#fff');
  }
  d.symbols.forEach((sy, k) => {
    const fill = els.tankFill[k];
    if (!fill) return;
    const v = s && sy.level >= 0 ? s.f[sy.level] : null;
    const r = sy.range;
    const t = v === null || !r || !(r[1] > r[0]) ? 0.5 : (v - r[0]) / (r[1] - r[0]);
    const hh = 2 + 13 * t;
    fill.setAttribute('y', (7.5 - hh).toFixed(2));
    fill.setAttribute('height', hh.toFixed(2));
  });
  const [nlo, nhi] = nodeRange();
  for (let j = 0; j < d.nj; ++j) {
    const c = els.junctions[j];
    const v = nodeValue(j);
    c.setAttribute('fill', v === null ? '#d5dadf' : ramp(PRESS_TABLE, (v - nlo) / ((nhi - nlo) || 1)));
    const negative = s && d.head[state.sol][j] !== null && d.head[state.sol][j] < 0;
    if (c.classList.contains('negative') !== negative) c.classList.toggle('negative', negative);
  }
  if (state.labels === 'values') drawLabels();
  updateHover();
}

// Selected elements: a wide band under a pipe, a ring round a node.
export function drawHighlight() {
  const d = state.d;
  clear(layers.highlight);
  for (const e of state.selection) {
    if (e.kind === 'pipe') {
      layers.highlight.appendChild(svg('path', { d: d.geo[e.i].path, class: 'selected-pipe' }));
    } else {
      const p = toScreen(nodeXY(e.kind === 'junction' ? e.i : d.symbols[e.i].node));
      layers.highlight.appendChild(svg('circle', { cx: p[0].toFixed(1), cy: p[1].toFixed(1), r: (d.jr + 8).toFixed(1), class: 'selected-node' }));
    }
  }
}

// Labels on the map (ids or values), when zoomed in far enough that they
// do not cover each other; only those in sight are drawn.
export function drawLabels() {
  const d = state.d, set = d.set;
  clear(layers.labels);
  const note = $('labelnote');
  note.textContent = '';
  if (state.labels === 'none') return;
  if (pipeScale() < 45) { note.textContent = 'Zoom in to see the labels.'; return; }
  const r = mapRect();
  const inside = (p) => p[0] >= -20 && p[1] >= -20 && p[0] <= r.width + 20 && p[1] <= r.height + 20;
  const s = d.sols[state.sol];
  const items = [];
  for (let j = 0; j < d.nj; ++j) {
    if (d.symbolOfJunction[j] >= 0) continue;
    const p = toScreen(nodeXY(j));
    if (!inside(p)) continue;
    const v = nodeValue(j);
    items.push([p, state.labels === 'ids' ? (set.jid[j] || String(set.jn[j])) : fmt(v, 1), d.jr + 3]);
  }
  d.symbols.forEach((sy) => {
    const p = toScreen(nodeXY(sy.node));
    if (!inside(p)) return;
    const v = s && sy.level >= 0 ? s.f[sy.level] : null;
    items.push([p, state.labels === 'ids' ? symbolShort(sy) : fmt(v, 1), 12]);
  });
  for (let i = 0; i < d.np && state.labels === 'ids'; ++i) {
    const g = d.geo[i];
    if (!inside(g.mid) || g.len < 60) continue;
    items.push([g.mid, set.pid[i] || String(set.pn[i]), -8, 'pipe-label']);
  }
  for (let i = 0; i < d.np && state.labels === 'values' && s; ++i) {
    const g = d.geo[i];
    if (!inside(g.mid) || g.len < 60 || isClosed(s, i)) continue;
    items.push([g.mid, fmt(d.flows[state.sol][i], 1), -8, 'pipe-label']);
  }
  if (items.length > 600) { note.textContent = 'Zoom in further to see the labels.'; return; }
  for (const [p, text, dy, cls] of items) {
    layers.labels.appendChild(svg('text', { x: p[0].toFixed(1), y: (p[1] - dy).toFixed(1), class: cls || 'node-label' }, text));
  }
}
