// Files out: CSV of the table and of plotted series, SVG and PNG of the
// map and the plots.

import { SVGNS, h, svg } from './dom.js';
import { clock, plain } from './format.js';
import { seriesCsv, tableCsv, tableCsvOverTime } from './csv.js';
import { state } from './state.js';
import { map } from './map.js';
import { tableColumns, tableRows } from './table.js';
import { DATA } from './main.js';

function download(name, mime, content) {
  const url = URL.createObjectURL(content instanceof Blob ? content : new Blob([content], { type: mime }));
  const a = h('a', { href: url, download: name });
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
export const baseName = () => DATA.title.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_.-]+/g, '_') + (DATA.sets.length > 1 ? '-set' + (state.setIndex + 1) : '');

// The rows of the table as CSV, at the time shown or at every time.
export function downloadTable() {
  const d = state.d;
  const t = tableColumns();
  const rows = tableRows(t);
  if (state.table.times === 'all' && d.sols.length > 1) {
    download(`${baseName()}-${state.table.kind}-all.csv`, 'text/csv', tableCsvOverTime((k) => tableColumns(k).columns, rows, solutionTimes(), timeTitle()));
    return;
  }
  const s = d.sols[state.sol];
  const when = s && d.set.eps ? '-' + clock(s.t).replace(':', 'h') : '-sim' + (state.sol + 1);
  download(`${baseName()}-${state.table.kind}${when}.csv`, 'text/csv', tableCsv(t.columns, rows));
}

// The solutions as a file names them: hours in an EPS, else simulations.
const timeTitle = () => (state.d.set.eps ? 'time (h)' : 'simulation');
const solutionTimes = () => state.d.sols.map((s, k) => [state.d.set.eps ? plain(s.t, 3) : String(k + 1), k]);

export function downloadSeries(figure) {
  download(`${baseName()}-${figure.file}.csv`, 'text/csv', seriesCsv(figure, solutionTimes(), timeTitle()));
}

// The map's style, for a map saved on its own.
const MAP_STYLE = '.pipe{fill:none;stroke-linecap:round}.pipe.closed{stroke-dasharray:5 4}.pipe.added{stroke-dasharray:1 3}' +
  '.junction{stroke:#24303c;stroke-width:.8}.junction.added{stroke:#9aa6b2}.junction.negative{stroke:#000;stroke-width:2.5;stroke-dasharray:2 1.5}' +
  '.selected-pipe{fill:none;stroke:#ffd400;stroke-opacity:.6;stroke-width:14;stroke-linecap:round}.selected-node{fill:none;stroke:#ff7a00;stroke-width:3}' +
  'text{font:11px system-ui,sans-serif;fill:#1d2733;paint-order:stroke;stroke:#fff;stroke-width:3px;text-anchor:middle}';

function svgText(node) {
  const r = node.getBoundingClientRect();
  const copy = node.cloneNode(true);
  copy.setAttribute('xmlns', SVGNS);
  if (!copy.getAttribute('viewBox')) copy.setAttribute('viewBox', `0 0 ${r.width} ${r.height}`);
  copy.setAttribute('width', Math.round(r.width));
  copy.setAttribute('height', Math.round(r.height));
  if (node === map) {
    copy.insertBefore(svg('style', null, MAP_STYLE), copy.firstChild);
    copy.insertBefore(svg('rect', { x: 0, y: 0, width: r.width, height: r.height, fill: '#fbfcfd' }), copy.firstChild);
  }
  return new XMLSerializer().serializeToString(copy);
}
export function downloadSvg(node, name) { download(name, 'image/svg+xml', svgText(node)); }
export function downloadPng(node, name) {
  const r = node.getBoundingClientRect();
  const scale = 2;
  const img = new Image();
  const url = URL.createObjectURL(new Blob([svgText(node)], { type: 'image/svg+xml' }));
  img.onload = () => {
    const canvas = h('canvas', { width: Math.round(r.width * scale), height: Math.round(r.height * scale) });
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
    URL.revokeObjectURL(url);
    canvas.toBlob((blob) => download(name, 'image/png', blob), 'image/png');
  };
  img.src = url;
}
