// Plots over the solutions: of the selected elements, the tank levels,
// the pump heads and the lowest pressure.

import { $, SVGNS, clear, h, svg } from './dom.js';
import { SERIES } from './colours.js';
import { clock, fmt, niceTicks, stepDigits, timeTicks } from './format.js';
import { pressFactor, pressUnit, pressureAt, state } from './state.js';
import { elementName, junctionName, junctionShort, pipeShort, symbolShort } from './names.js';
import { downloadPng, downloadSeries, downloadSvg } from './export.js';
import { setSolution } from './main.js';

// A plot of series over the solutions: `figure` holds title, unit, yTitle,
// series [{name, values, color}] and a name for its files.
function chart(box, figure) {
  const d = state.d;
  clear(box);
  box.cursor = null;
  const head = h('div', { class: 'chart-head' }, h('h2', null, figure.title));
  box.appendChild(head);
  if (!figure.series.length || d.sols.length === 0) {
    box.appendChild(h('div', { class: 'empty' }, figure.empty || ''));
    return;
  }
  head.appendChild(h('span', { class: 'downloads' },
    h('button', { type: 'button', title: 'The plotted values as CSV', onclick: () => downloadSeries(figure) }, 'CSV'),
    h('button', { type: 'button', title: 'The plot as SVG', onclick: () => downloadSvg(box.querySelector('svg'), figure.file + '.svg') }, 'SVG'),
    h('button', { type: 'button', title: 'The plot as PNG', onclick: () => downloadPng(box.querySelector('svg'), figure.file + '.png') }, 'PNG')));
  if (figure.controls) head.appendChild(figure.controls);
  const W = 380, H = 200, L = 54, R = 20, T = 10, B = 34;
  const eps = d.set.eps;
  const xs = d.sols.map((s, i) => (eps ? s.t : i + 1));
  let lo = Infinity, hi = -Infinity;
  for (const sr of figure.series) for (const v of sr.values) if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
  if (lo === Infinity) { lo = 0; hi = 1; }
  const yt = niceTicks(lo, hi, 4);
  // A regular run's simulations are load cases side by side, not a time
  // line: categories with half a step of room at both ends.
  const x0 = eps ? xs[0] : 0.5, x1 = eps ? (xs[xs.length - 1] > xs[0] ? xs[xs.length - 1] : xs[0] + 1) : xs.length + 0.5;
  const sx = (x) => L + (x - x0) / (x1 - x0) * (W - L - R);
  const yLo = Math.min(yt.lo, yt.ticks[0]), yHi = Math.max(yt.hi, yt.ticks[yt.ticks.length - 1]);
  const sy = (y) => T + (1 - (y - yLo) / ((yHi - yLo) || 1)) * (H - T - B);
  const plot = svg('svg', { viewBox: `0 0 ${W} ${H}`, xmlns: SVGNS, 'font-family': 'system-ui, sans-serif' });
  plot.appendChild(svg('rect', { x: 0, y: 0, width: W, height: H, fill: '#fff' }));
  const axis = plot.appendChild(svg('g', { class: 'axis' }));
  for (const v of yt.ticks) {
    axis.appendChild(svg('line', { x1: L, x2: W - R, y1: sy(v), y2: sy(v), stroke: '#e3e8ed' }));
    axis.appendChild(svg('text', { x: L - 4, y: sy(v) + 3, 'text-anchor': 'end', 'font-size': 10, fill: '#56636f' }, fmt(v, stepDigits(yt.step))));
  }
  const xticks = eps ? timeTicks(x0, x1) : xs.length <= 24 ? xs : niceTicks(1, xs.length, 6).ticks.filter((v) => v === Math.round(v));
  for (const v of xticks) {
    if (v < x0 - 1e-9 || v > x1 + 1e-9) continue;
    axis.appendChild(svg('text', { x: sx(v), y: H - 20, 'text-anchor': 'middle', 'font-size': 10, fill: '#56636f' }, eps ? clock(v) : String(v)));
  }
  axis.appendChild(svg('text', { x: (L + W - R) / 2, y: H - 5, 'text-anchor': 'middle', 'font-size': 10.5, fill: '#36434f' }, eps ? 'time (hh:mm)' : 'simulation (load case)'));
  axis.appendChild(svg('text', { x: 11, y: (T + H - B) / 2, 'text-anchor': 'middle', 'font-size': 10.5, fill: '#36434f', transform: `rotate(-90 11 ${(T + H - B) / 2})` }, `${figure.yTitle} (${figure.unit})`));
  figure.series.forEach((sr, k) => {
    const color = sr.color || SERIES[k % SERIES.length];
    sr.color = color;
    if (eps) {
      let path = '';
      sr.values.forEach((v, i) => { if (v !== null) path += (path && sr.values[i - 1] !== null ? 'L' : 'M') + sx(xs[i]).toFixed(1) + ',' + sy(v).toFixed(1); });
      plot.appendChild(svg('path', { d: path, fill: 'none', stroke: color, 'stroke-width': 1.8 }));
    }
    const dots = !eps || d.sols.length <= 40;
    if (dots) sr.values.forEach((v, i) => {
      if (v === null) return;
      if (eps) plot.appendChild(svg('circle', { cx: sx(xs[i]), cy: sy(v), r: 1.8, fill: color }));
      else {
        // Categories: a short bar per series, side by side.
        const wdt = Math.min(18, (W - L - R) / xs.length / (figure.series.length + 1));
        const cx = sx(xs[i]) + (k - (figure.series.length - 1) / 2) * wdt;
        plot.appendChild(svg('line', { x1: cx - wdt * 0.4, x2: cx + wdt * 0.4, y1: sy(v), y2: sy(v), stroke: color, 'stroke-width': 3 }));
        plot.appendChild(svg('circle', { cx, cy: sy(v), r: 2.6, fill: color }));
      }
    });
  });
  const cursor = plot.appendChild(svg('line', { class: 'cursor', y1: T, y2: H - B, stroke: '#000', 'stroke-width': 1.2, 'stroke-dasharray': '4 3' }));
  box.cursor = { el: cursor, x: (i) => sx(xs[i]) };
  plot.addEventListener('click', (ev) => {
    const r = plot.getBoundingClientRect();
    const x = (ev.clientX - r.left) / r.width * W;
    let best = 0;
    xs.forEach((v, i) => { if (Math.abs(sx(v) - x) < Math.abs(sx(xs[best]) - x)) best = i; });
    setSolution(best);
  });
  box.appendChild(h('div', { class: 'chart' }, plot,
    h('div', { class: 'caption' }, figure.series.map((sr) => h('span', null, h('span', { class: 'swatch', style: 'background:' + sr.color }), sr.name)))));
  updateCursor(box);
}

function updateCursor(box) {
  if (!box.cursor) return;
  const x = box.cursor.x(state.sol).toFixed(1);
  box.cursor.el.setAttribute('x1', x);
  box.cursor.el.setAttribute('x2', x);
}

// Tank levels as water surface, as depth (above the tank's bottom where
// the data know it, else above its lowest level in the run) or as a
// share of the range it moves through in the run.
function tankSeries(sy, k) {
  const d = state.d;
  const values = d.sols.map((s) => (sy.level >= 0 ? s.f[sy.level] : null));
  if (state.tankMode === 'surface') return { name: symbolShort(sy), values };
  const r = sy.range || [0, 1];
  if (state.tankMode === 'depth') {
    const base = sy.bottom !== null ? sy.bottom : r[0];
    return { name: symbolShort(sy) + (sy.bottom !== null ? '' : ' (above its lowest)'), values: values.map((v) => (v === null ? null : v - base)) };
  }
  return { name: symbolShort(sy), values: values.map((v) => (v === null || !(r[1] > r[0]) ? null : 100 * (v - r[0]) / (r[1] - r[0]))) };
}

function tankControls() {
  const sel = h('select', { 'aria-label': 'tank level as', onchange: (ev) => { state.tankMode = ev.target.value; updateCharts(); } },
    h('option', { value: 'surface' }, 'water surface'), h('option', { value: 'depth' }, 'depth'), h('option', { value: 'percent' }, '% of range in the run'));
  sel.value = state.tankMode;
  return sel;
}

// The series of the selected elements, one plot per quantity.
function selectionCharts() {
  const d = state.d, u = d.u;
  const pipes = state.selection.filter((e) => e.kind === 'pipe').map((e) => e.i);
  const junctions = state.selection.filter((e) => e.kind === 'junction').map((e) => e.i);
  const tanks = state.selection.filter((e) => e.kind === 'symbol').map((e) => d.symbols[e.i]);
  const figures = [];
  if (junctions.length) {
    figures.push({ title: 'Pressure', yTitle: 'pressure', unit: pressUnit(), digits: 2, file: 'pressure', series: junctions.map((j) => ({ name: junctionShort(j), values: d.sols.map((_, t) => pressureAt(t, j)) })), empty: 'These junctions have no elevation, so no pressure.' });
    figures.push({ title: 'Grade', yTitle: 'grade', unit: u.len, file: 'grade', series: junctions.map((j) => ({ name: junctionShort(j), values: d.sols.map((s) => s.g[j]) })) });
    if (figures[0].series.every((sr) => sr.values.every((v) => v === null))) figures[0].series = [];
  }
  if (pipes.length) {
    figures.push({ title: 'Flow', yTitle: 'flow', unit: u.flow, file: 'flow', series: pipes.map((i) => ({ name: pipeShort(i), values: d.flows.map((row) => row[i]) })) });
    figures.push({ title: 'Velocity', yTitle: 'velocity', unit: u.vel, file: 'velocity', series: pipes.map((i) => ({ name: pipeShort(i), values: d.sols.map((s) => s.v[i]) })) });
    const pumps = pipes.filter((i) => d.set.mp.includes(i));
    if (pumps.length) figures.push({ title: 'Pump head', yTitle: 'head', unit: u.len, file: 'pump-head', series: pumps.map((i) => ({ name: pipeShort(i), values: d.sols.map((s) => s.m[d.set.mp.indexOf(i)]) })) });
  }
  if (tanks.length) {
    figures.push({ title: 'Level', yTitle: state.tankMode === 'percent' ? 'level' : state.tankMode, unit: state.tankMode === 'percent' ? '%' : u.len, file: 'level', series: tanks.map(tankSeries), controls: tankControls() });
  }
  return figures;
}

export function updateCharts() {
  const d = state.d, u = d.u;
  const box = clear($('chart-selection'));
  const figures = selectionCharts();
  $('selection-title').textContent = state.selection.length
    ? (state.selection.length === 1 ? elementName(state.selection[0]) : `${state.selection.length} elements`)
    : 'Click or tap an element on the map (shift-click or "compare" adds more to the plots)';
  $('clear-selection').hidden = state.selection.length === 0;
  for (const figure of figures) chart(box.appendChild(h('div', { class: 'chartbox' })), figure);
  const tanks = d.symbols.filter((sy) => sy.kind === 2);
  chart($('chart-tanks'), {
    title: 'Tank levels', yTitle: state.tankMode === 'percent' ? 'level' : state.tankMode, unit: state.tankMode === 'percent' ? '%' : u.len, file: 'tank-levels',
    series: tanks.map(tankSeries), controls: tankControls(),
    empty: d.set.eps ? 'No tank levels change in this data set.' : 'Tanks move only in an extended period simulation.',
  });
  chart($('chart-pumps'), { title: 'Pump heads', yTitle: 'head', unit: u.len, file: 'pump-heads', series: d.set.mp.map((i, k) => ({ name: pipeShort(i), values: d.sols.map((s) => s.m[k]) })), empty: 'No pumps in this data set.' });
  chart($('chart-minimum'), {
    title: 'Lowest pressure over the junctions', yTitle: 'pressure', unit: pressUnit(), digits: 2, file: 'lowest-pressure',
    series: d.minPressure.some((m) => m.value !== null) ? [{ name: 'lowest pressure', values: d.minPressure.map((m) => (m.value === null ? null : m.value * pressFactor())), color: '#d62728' }] : [],
    empty: 'No junction has an elevation, so no pressures.',
  });
  updateSummary();
}

function updateSummary() {
  const d = state.d;
  const m = d.minPressure[state.sol];
  const box = clear($('summary'));
  if (m && m.value !== null) box.append('Lowest pressure now: ', h('b', null, `${fmt(m.value * pressFactor(), 2)} ${pressUnit()}`), ' at ', junctionName(m.junction));
}

export function updateCursors() {
  document.querySelectorAll('#chart-selection .chartbox, #chart-tanks, #chart-pumps, #chart-minimum').forEach(updateCursor);
  updateSummary();
}
