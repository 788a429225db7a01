// The header's time, the legend, the colour key on the map and the notes.

import { $, clear, h, svg } from './dom.js';
import { PRESSURE, SEQUENTIAL, gradientCss } from './colours.js';
import { clock, fmt } from './format.js';
import { pressUnit, state, ui } from './state.js';
import { SYMBOLS, nodeRange, pipeRange, pipeWidth } from './map.js';

function solutionLabel(i) {
  const d = state.d;
  const s = d.sols[i];
  if (!s) return 'no solution';
  const parts = [];
  if (d.set.eps) parts.push(clock(s.t) + ' (' + s.t.toFixed(3) + ' h)');
  parts.push((d.set.eps ? 'solution ' : 'simulation ') + (i + 1) + ' of ' + d.sols.length);
  if (d.stepNote[i] === 'same time again') parts[parts.length - 1] += ' (repeated)';
  else if (d.stepNote[i]) parts[parts.length - 1] += ' (' + d.stepNote[i] + ')';
  return parts.join(' · ');
}

export function updateHeader() {
  const d = state.d;
  const slider = $('solution');
  slider.max = Math.max(0, d.sols.length - 1);
  slider.value = state.sol;
  slider.disabled = d.sols.length < 2;
  $('play').disabled = d.sols.length < 2;
  $('table-times').disabled = d.sols.length < 2;
  $('time').textContent = solutionLabel(state.sol);
  document.body.dataset.solution = state.sol;
}

function legendBar(title, stops, lo, hi, clipLow, clipHigh) {
  return [
    h('div', { class: 'legend-title' }, title),
    h('div', { class: 'bar', style: 'background:' + gradientCss(stops) }),
    h('div', { class: 'bar-ticks' }, h('span', null, (clipLow ? '≤ ' : '') + fmt(lo)), h('span', null, fmt((lo + hi) / 2)), h('span', null, (clipHigh ? '≥ ' : '') + fmt(hi))),
  ];
}
const legendSymbol = (...shapes) => svg('svg', { width: 22 * ui, height: 18 * ui, viewBox: '-11 -9 22 18' }, ...shapes);

export function updateLegend() {
  const d = state.d, u = d.u, set = d.set;
  const pr = pipeRange();
  const pipeTitle = state.pipeMode === 'velocity' ? `Pipe colour: velocity (${u.vel})` : `Pipe colour: head loss rate (${u.hl})`;
  const nr = nodeRange();
  const nodeTitle = state.nodeMode === 'pressure' ? `Junction colour: pressure (${pressUnit()})` : `Junction colour: grade (${u.len})`;
  const widths = [0.1, 0.4, 1].map((f) => h('div', { class: 'legend-row' },
    svg('svg', { width: 44 * ui, height: 12 * ui, viewBox: `0 0 ${44 * ui} ${12 * ui}` }, svg('line', { x1: 2 * ui, y1: 6 * ui, x2: 42 * ui, y2: 6 * ui, stroke: '#5b7da8', 'stroke-width': pipeWidth(f * d.qmax), 'stroke-linecap': 'round' })),
    `${fmt(f * d.qmax)} ${u.flow}`));
  const waves = () => svg('path', { d: SYMBOLS.waves, fill: 'none', stroke: '#9cc3ff', 'stroke-width': 1.3 });
  const kinds = new Set(d.symbols.map((sy) => sy.kind));
  const items = [];
  if (kinds.has(0)) items.push([legendSymbol(svg('path', { d: SYMBOLS.fixed, fill: '#0b3d91' }), waves()), set.eps ? 'fixed grade node (level constant)' : 'fixed grade node']);
  if (kinds.has(1)) items.push([legendSymbol(svg('path', { d: SYMBOLS.reservoir, fill: '#0b3d91' }), waves()), 'reservoir']);
  if (kinds.has(2)) items.push([legendSymbol(svg('rect', { x: -7, y: -9, width: 14, height: 18, rx: 2, fill: '#fff', stroke: '#0b3d91', 'stroke-width': 1.6 }), svg('rect', { x: -5.5, y: -1, width: 11, height: 8.5, fill: '#3b82c4' })), 'tank (fill = level within the run)']);
  if (kinds.has(3)) items.push([legendSymbol(svg('path', { d: SYMBOLS.prv, fill: '#7b3fa0' })), 'PRV (set grade)']);
  if (set.pump.some((x) => x)) items.push([legendSymbol(svg('circle', { r: 7, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.6 }), svg('path', { d: 'M-3,-4.5L4.5,0L-3,4.5z', fill: '#17212b' })), 'pump']);
  if (set.valve.some((x, i) => x && d.fixedOf[i] < 0)) items.push([legendSymbol(svg('path', { d: SYMBOLS.valve, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.4 })), 'valve']);
  items.push([legendSymbol(svg('line', { x1: -10, y1: 0, x2: 10, y2: 0, stroke: '#8d98a3', 'stroke-width': 1.6, 'stroke-dasharray': '5 4' })), 'closed line (no flow)']);
  items.push([legendSymbol(svg('line', { x1: -10, y1: 0, x2: 10, y2: 0, stroke: '#abd9e9', 'stroke-width': 3 }), svg('path', { d: SYMBOLS.arrow, fill: '#17212b' })), 'flow direction']);
  if (d.head.some((row) => row.some((p) => p !== null && p < 0))) items.push([legendSymbol(svg('circle', { r: 5, fill: '#d73027', stroke: '#000', 'stroke-width': 2.5, 'stroke-dasharray': '2 1.5' })), 'negative pressure']);
  if (set.pm.some((x) => x) || set.jm.some((x) => x)) items.push([legendSymbol(svg('line', { x1: -10, y1: 0, x2: 10, y2: 0, stroke: '#9aa6b2', 'stroke-width': 2, 'stroke-dasharray': '1 3', 'stroke-linecap': 'round' }), svg('circle', { r: 3, fill: '#fff', stroke: '#9aa6b2', 'stroke-width': 1.2 })), 'added by the converter (not in the INP)']);
  const [vlo, vhi] = state.nodeMode === 'pressure' ? d.pr : d.gr;
  const clipped = (lo, hi, rows) => [rows.some((r) => r.some((x) => x !== null && x < lo)), rows.some((r) => r.some((x) => x !== null && x > hi))];
  const [nodeLow, nodeHigh] = clipped(vlo, vhi, state.nodeMode === 'pressure' ? d.head : d.sols.map((s) => s.g));
  // The two colour scales also sit on the map itself, so the colours can
  // be read without scrolling the panel (on a phone it is under the map).
  clear($('mapkey')).append(
    ...legendBar(pipeTitle.replace('Pipe colour: ', 'Pipes: '), SEQUENTIAL, 0, pr[1], false, true),
    ...legendBar(nodeTitle.replace('Junction colour: ', 'Junctions: '), PRESSURE, nr[0], nr[1], nodeLow, nodeHigh));
  clear($('legend')).append(
    ...legendBar(pipeTitle, SEQUENTIAL, 0, pr[1], false, true),
    h('div', { class: 'legend-title', style: 'margin-top:8px' }, `Pipe width: flow (${u.flow})`), ...widths,
    h('div', { style: 'margin-top:8px' }), ...legendBar(nodeTitle, PRESSURE, nr[0], nr[1], nodeLow, nodeHigh),
    h('div', { class: 'symbols', style: 'margin-top:8px' }, items.map(([sym, text]) => h('div', { class: 'legend-row' }, sym, text))));
}

export function updateNotes() {
  const d = state.d, set = d.set;
  const notes = [];
  if (set.early !== null) {
    notes.push(`The run ended early: the solution at t = ${set.early.toFixed(3)} h was started but never written (a last time record without its values). ` +
      `The ${d.sols.length} solution${d.sols.length === 1 ? '' : 's'} written before it ${d.sols.length === 1 ? 'is' : 'are'} shown.`);
  }
  if (!set.complete) notes.push('The run ended while this data set was being read; its network is incomplete.');
  else if (d.sols.length === 0) notes.push('This data set has no solutions in the file (its analysis was not run, for example after a data error): only the network is shown.');
  clear($('notes')).append(...notes.map((n) => h('p', null, n)));
  const total = d.nj + d.symbols.length;
  $('layoutnote').textContent = set.laidOut ? 'No coordinates in the data: the map is laid out automatically.'
    : set.placed > 0 ? `${set.placed} of ${total} places were not in the map file: drawn near their neighbours.` : '';
}

// The files the page was drawn from, as hydran-view was given or found them.
export function showSources(files) {
  if (!files) return;
  const text = [`Drawn from ${files.results} and ${files.geometry}`];
  if (files.coords) text.push(`, with the places and ids of ${files.coords}`);
  $('sources').textContent = text.join('') + '.';
}
