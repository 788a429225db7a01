// The table of junctions or pipes at the time shown.

import { $, clear, h } from './dom.js';
import { fmt } from './format.js';
import { pressUnit, pressureAt, state } from './state.js';
import { nodeEndName, pipeKind } from './names.js';
import { isClosed } from './map.js';
import { centreOn, select } from './input.js';

// The columns at solution `sol` (the one shown unless named).
export function tableColumns(sol = state.sol) {
  const d = state.d, u = d.u, set = d.set;
  const s = () => d.sols[sol];
  if (state.table.kind === 'junctions') {
    return {
      rows: d.nj,
      element: (j) => ({ kind: 'junction', i: j }),
      columns: [
        { name: 'id', text: true, get: (j) => set.jid[j] || '' },
        { name: 'number', whole: true, get: (j) => set.jn[j] },
        { name: `elevation (${u.len})`, get: (j) => (set.je[j] === 0 ? null : set.je[j]) },
        { name: `grade (${u.len})`, get: (j) => (s() ? s().g[j] : null) },
        { name: `pressure (${pressUnit()})`, get: (j) => pressureAt(sol, j), digits: 2 },
      ],
    };
  }
  return {
    rows: d.np,
    element: (i) => ({ kind: 'pipe', i }),
    columns: [
      { name: 'id', text: true, get: (i) => set.pid[i] || '' },
      { name: 'number', whole: true, get: (i) => set.pn[i] },
      { name: 'kind', text: true, get: (i) => pipeKind(i).toLowerCase() },
      { name: 'from', text: true, get: (i) => nodeEndName(set.pa[i]) },
      { name: 'to', text: true, get: (i) => nodeEndName(set.pb[i]) },
      { name: `diameter (${u.dia})`, get: (i) => set.pd[i] },
      { name: `flow (${u.flow})`, get: (i) => (s() ? d.flows[sol][i] : null) },
      { name: `velocity (${u.vel})`, get: (i) => (s() ? s().v[i] : null) },
      { name: `head loss (${u.hl})`, get: (i) => (s() ? s().h[i] : null) },
      { name: 'state', text: true, get: (i) => (s() ? (isClosed(s(), i) ? 'closed' : 'open') : '') },
    ],
  };
}

// The rows that pass the filter, in the chosen order.
export function tableRows(t) {
  const f = state.table;
  const col = t.columns.find((c) => c.name === f.column);
  const limit = f.value === '' ? null : Number(f.value);
  const text = f.text.trim().toLowerCase();
  const rows = [];
  for (let r = 0; r < t.rows; ++r) {
    if (text && !t.columns.some((c) => c.text && String(c.get(r)).toLowerCase().includes(text)) && String(t.columns[1].get(r)) !== text) continue;
    if (col && limit !== null && Number.isFinite(limit)) {
      const v = col.get(r);
      if (v === null || typeof v !== 'number') continue;
      if (f.op === '<' ? !(v < limit) : f.op === '>' ? !(v > limit) : !(Math.abs(v - limit) < 1e-9)) continue;
    }
    rows.push(r);
  }
  const sc = t.columns[Math.min(f.sort, t.columns.length - 1)];
  const key = (r) => sc.get(r);
  rows.sort((a, b) => {
    const x = key(a), y = key(b);
    if (x === y) return a - b;
    if (x === null || x === '') return 1;
    if (y === null || y === '') return -1;
    const c = typeof x === 'number' && typeof y === 'number' ? x - y : String(x).localeCompare(String(y), 'en', { numeric: true });
    return f.desc ? -c : c;
  });
  return rows;
}

const TABLE_SHOWN = 300;
export function updateTable() {
  if (!$('tablebox').open) return;
  const t = tableColumns();
  const f = state.table;
  const colSel = $('table-column');
  const numeric = t.columns.filter((c) => !c.text);
  if (colSel.dataset.kind !== f.kind) {
    colSel.dataset.kind = f.kind;
    clear(colSel).append(h('option', { value: '' }, 'any column'), ...numeric.map((c) => h('option', { value: c.name }, c.name)));
    if (!numeric.some((c) => c.name === f.column)) f.column = '';
    colSel.value = f.column;
  }
  const rows = tableRows(t);
  const head = h('tr', null, t.columns.map((c, k) => h('th', {
    class: k === f.sort ? (f.desc ? 'sorted desc' : 'sorted') : null,
    onclick: () => { if (f.sort === k) f.desc = !f.desc; else { f.sort = k; f.desc = false; } updateTable(); },
  }, c.name)));
  const choose = (r) => { select(t.element(r), false); centreOn(t.element(r)); };
  const body = rows.slice(0, TABLE_SHOWN).map((r) => h('tr', {
    tabindex: 0, onclick: () => choose(r), onkeydown: (ev) => { if (ev.key === 'Enter' || ev.key === ' ') { ev.preventDefault(); choose(r); } },
  },
    t.columns.map((c) => { const v = c.get(r); return h('td', { class: c.text ? null : 'num' }, c.text ? v : typeof v === 'number' ? (c.whole ? String(v) : fmt(v, c.digits)) : '—'); })));
  clear($('table')).append(h('thead', null, head), h('tbody', null, body));
  $('table-count').textContent = rows.length > TABLE_SHOWN ? `${rows.length} rows, the first ${TABLE_SHOWN} shown (the CSV holds all)` : `${rows.length} rows`;
}
