// The page's start: the data read, the controls wired, the first data set shown.

import { $, clear, h } from './dom.js';
import { prepare } from './data.js';
import { measure, state } from './state.js';
import { build, drawHighlight, drawLabels, drawPlaces, drawValues, fit } from './map.js';
import { showSources, updateHeader, updateLegend, updateNotes } from './legend.js';
import { updateCharts, updateCursors } from './plots.js';
import { updateTable } from './table.js';
import { downloadTable } from './export.js';
import { centreOn, search, select, showSearch } from './input.js';

export const DATA = JSON.parse($('hydran-data').textContent);

export function setSolution(i) {
  state.sol = Math.max(0, Math.min(i, state.d.sols.length - 1));
  updateHeader();
  updateCursors();
  drawValues();
  updateTable();
}
$('solution').addEventListener('input', (ev) => setSolution(Number(ev.target.value)));
function stop() {
  if (state.playing) clearTimeout(state.playing.timer);
  state.playing = null;
  $('play').textContent = '▶';
  $('play').title = 'Play';
}
$('play').addEventListener('click', () => {
  if (state.playing) { stop(); return; }
  if (state.sol >= state.d.sols.length - 1) setSolution(0);
  $('play').textContent = '❚❚';
  $('play').title = 'Pause';
  state.playing = { timer: 0 };
  // The next step waits for the last to be painted, so that a large
  // network is never asked for steps faster than it can show them and
  // the page answers the engineer in between.
  const next = () => {
    const playing = state.playing;
    if (!playing) return;
    if (state.sol >= state.d.sols.length - 1) { stop(); return; }
    const t0 = performance.now();
    setSolution(state.sol + 1);
    requestAnimationFrame(() => { playing.timer = setTimeout(next, Math.max(0, 450 - (performance.now() - t0))); });
  };
  state.playing.timer = setTimeout(next, 450);
});
$('pipe-mode').addEventListener('change', (ev) => { state.pipeMode = ev.target.value; updateLegend(); drawValues(); });
$('node-mode').addEventListener('change', (ev) => { state.nodeMode = ev.target.value; updateLegend(); drawValues(); });
$('press-unit').addEventListener('change', (ev) => { state.pressUnit = Number(ev.target.value); updateLegend(); updateCharts(); drawValues(); updateTable(); });
$('labels').addEventListener('change', (ev) => { state.labels = ev.target.value; drawLabels(); });
$('search').addEventListener('input', showSearch);
$('search').addEventListener('keydown', (ev) => {
  if (ev.key !== 'Enter') return;
  const found = search(ev.target.value);
  if (found.length) { select(found[0], false); centreOn(found[0]); }
});
$('clear-selection').addEventListener('click', () => { state.selection = []; updateCharts(); drawHighlight(); });
$('add-mode').addEventListener('click', (ev) => {
  state.addMode = !state.addMode;
  ev.currentTarget.setAttribute('aria-pressed', String(state.addMode));
});
$('tablebox').addEventListener('toggle', updateTable);
$('table-kind').addEventListener('change', (ev) => { state.table.kind = ev.target.value; state.table.sort = 1; state.table.desc = false; updateTable(); });
$('table-column').addEventListener('change', (ev) => { state.table.column = ev.target.value; updateTable(); });
$('table-op').addEventListener('change', (ev) => { state.table.op = ev.target.value; updateTable(); });
$('table-value').addEventListener('input', (ev) => { state.table.value = ev.target.value; updateTable(); });
$('table-text').addEventListener('input', (ev) => { state.table.text = ev.target.value; updateTable(); });
$('table-times').addEventListener('change', (ev) => { state.table.times = ev.target.value; });
$('table-csv').addEventListener('click', downloadTable);

function showSet(k) {
  stop();
  state.setIndex = k;
  state.d = prepare(DATA.sets[k]);
  state.sol = 0;
  state.selection = state.d.lowest >= 0 ? [{ kind: 'junction', i: state.d.lowest }] : [];
  const units = $('press-unit');
  clear(units).append(...state.d.u.pressures.map(([name], i) => h('option', { value: i }, name)));
  state.pressUnit = 0;
  build();
  // Before fitting: the notes and the header take height from the map,
  // and the colour key's size counts.
  updateNotes();
  updateHeader();
  measure();
  updateLegend();
  fit();
  updateCharts();
  drawPlaces();
  updateTable();
}

const setSelect = $('dataset');
DATA.sets.forEach((set, k) => {
  setSelect.appendChild(h('option', { value: k },
    `Data set ${k + 1}: ${set.pn.length} pipes, ${set.sol.length} ${set.eps ? 'solutions (EPS)' : set.sol.length === 1 ? 'simulation' : 'simulations'}`));
});
setSelect.disabled = DATA.sets.length < 2;
setSelect.addEventListener('change', (ev) => showSet(Number(ev.target.value)));
showSources(DATA.files);
showSet(0);
// For tests and benchmarks: move to a solution as the slider does.
window.hydranView = { setSolution, select, search, state };
document.body.dataset.ready = '1';
