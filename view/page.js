// The page of hydran-view: the network map of a run's LINEPLOT files with
// its solutions, drawn from the data embedded above. No network access.
//
// Every text that comes from the input files (ids from the map file, the
// file name) reaches the page through text nodes: the h() and svg()
// builders below put strings in as text, and no markup is ever built from
// strings. Files are passed between engineers; a network must not be able
// to run code in the page.
(function () {
  'use strict';

  const DATA = JSON.parse(document.getElementById('hydran-data').textContent);
  const SVGNS = 'http://www.w3.org/2000/svg';
  const $ = (id) => document.getElementById(id);

  // An HTML element; strings and numbers among the children become text.
  function h(tag, attrs, ...children) {
    const e = document.createElement(tag);
    setAttrs(e, attrs);
    append(e, children);
    return e;
  }
  // An SVG element, the same way.
  function svg(tag, attrs, ...children) {
    const e = document.createElementNS(SVGNS, tag);
    setAttrs(e, attrs);
    append(e, children);
    return e;
  }
  function setAttrs(e, attrs) {
    if (!attrs) return;
    for (const k in attrs) {
      const v = attrs[k];
      if (v === null || v === undefined || v === false) continue;
      if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
      else e.setAttribute(k, v);
    }
  }
  function append(e, children) {
    for (const c of children.flat(Infinity)) {
      if (c === null || c === undefined || c === false) continue;
      e.appendChild(c instanceof Node ? c : document.createTextNode(String(c)));
    }
  }
  const clear = (e) => { while (e.firstChild) e.removeChild(e.firstChild); return e; };

  // ---------------------------------------------------------------------
  // Units of a data set: the header's unit index (1 CFS, 2 GPM, 3 MGD,
  // 5 CMD). Pressure as the report gives it (psig from feet of head with
  // 62.4/144, kg/cm² from metres with 0.1), or as head, or kPa for SI.

  function unitsOf(index) {
    const si = index === 5;
    const flow = { 1: ['CFS', 1.0], 2: ['GPM', 448.86], 3: ['MGD', 0.646358], 5: ['CMD', 86400.0] }[index] || ['CFS', 1.0];
    const pressures = si
      ? [['kg/cm²', 0.1], ['m', 1], ['kPa', 9.80665]]
      : [['psig', 62.4 / 144], ['ft', 1]];
    return si
      ? { si, flow: flow[0], flowFactor: flow[1], len: 'm', vel: 'm/s', dia: 'mm', diaFactor: 1000, pressures, hl: 'm/1000 m' }
      : { si, flow: flow[0], flowFactor: flow[1], len: 'ft', vel: 'ft/s', dia: 'in', diaFactor: 12, pressures, hl: 'ft/1000 ft' };
  }

  // ---------------------------------------------------------------------
  // Colours

  const SEQUENTIAL = ['#313695', '#4575b4', '#74add1', '#abd9e9', '#fee090', '#fdae61', '#f46d43', '#d73027', '#a50026'];
  const PRESSURE = ['#a50026', '#d73027', '#f46d43', '#fdae61', '#fee08b', '#d9ef8b', '#a6d96a', '#66bd63', '#1a9850', '#006837'];
  // Plot series; the time cursor is black and dashed, which none of these is.
  const SERIES = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2', '#7f7f7f', '#bcbd22'];
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16));
  const SEQ_RGB = SEQUENTIAL.map(rgb);
  const PRESS_RGB = PRESSURE.map(rgb);

  // Colours of a ramp at 64 steps, computed once: a new solution only
  // looks them up.
  function rampTable(stops) {
    const out = [];
    for (let s = 0; s < 64; ++s) {
      const x = s / 63 * (stops.length - 1);
      const i = Math.min(Math.floor(x), stops.length - 2);
      const f = x - i;
      out.push('rgb(' + stops[i].map((v, k) => Math.round(v + (stops[i + 1][k] - v) * f)).join(',') + ')');
    }
    return out;
  }
  const SEQ_TABLE = rampTable(SEQ_RGB);
  const PRESS_TABLE = rampTable(PRESS_RGB);
  function ramp(table, t) {
    if (!(t >= 0)) t = 0;
    if (t > 1) t = 1;
    return table[Math.round(t * 63)];
  }
  const gradientCss = (stops) => 'linear-gradient(to right,' + stops.join(',') + ')';

  // ---------------------------------------------------------------------
  // Numbers and times

  function fmt(v, digits) {
    if (v === null || v === undefined || Number.isNaN(v)) return '—';
    const a = Math.abs(v);
    if (digits === undefined) digits = a >= 1000 ? 0 : a >= 100 ? 1 : a >= 10 ? 2 : 3;
    return v.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  }
  // Decimals that show every tick of a step apart.
  function stepDigits(step) {
    for (let d = 0; d < 6; ++d) if (Math.abs(step * 10 ** d - Math.round(step * 10 ** d)) < 1e-6) return d;
    return 6;
  }
  // Hours from the start as a clock time, hh:mm (hours go on past 24).
  function clock(t) {
    if (t === null || t === undefined) return '';
    const minutes = Math.round(t * 60);
    const hh = Math.floor(minutes / 60), mm = minutes - hh * 60;
    return String(hh).padStart(2, '0') + ':' + String(mm).padStart(2, '0');
  }

  function niceTicks(lo, hi, count) {
    if (!(hi > lo)) { const d = Math.abs(lo) > 0 ? Math.abs(lo) * 0.05 : 1; lo -= d; hi += d; }
    const raw = (hi - lo) / count;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 2.5, 5, 10].map((m) => m * p).find((s) => s >= raw);
    const first = Math.ceil(lo / step - 1e-9) * step;
    const ticks = [];
    for (let v = first; v <= hi + step * 1e-6; v += step) ticks.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    return { lo, hi, ticks, step };
  }
  // Time ticks on whole hours: 1, 2, 3, 4, 6, 12 or 24 h apart.
  function timeTicks(lo, hi) {
    const span = hi - lo;
    const step = [0.25, 0.5, 1, 2, 3, 4, 6, 12, 24, 48, 168].find((s) => span / s <= 6) || 168;
    const ticks = [];
    for (let v = Math.ceil(lo / step - 1e-9) * step; v <= hi + 1e-9; v += step) ticks.push(v);
    return ticks;
  }

  // Percentile of the magnitudes or values of rows of numbers.
  function percentiles(rows, f, qs) {
    // A typed array sorts by number natively, several times faster than a
    // comparator over hundreds of thousands of values of a large network.
    let n = 0;
    for (const r of rows) for (const x of r) if (x !== null) ++n;
    if (!n) return qs.map(() => null);
    const all = new Float64Array(n);
    n = 0;
    for (const r of rows) for (const x of r) if (x !== null) all[n++] = f(x);
    all.sort();
    return qs.map((q) => all[Math.min(n - 1, Math.max(0, Math.floor(n * q)))]);
  }

  // ---------------------------------------------------------------------
  // A data set prepared for drawing

  // Symbols: one per fixed grade node or tank, however many pipes join it.
  function fixedSymbols(set, fixedKind, range) {
    const nj = set.jn.length, nf = set.fp.length, sols = set.sol;
    const symbols = [];
    const symbolAt = new Map();
    const symbolOfFixed = new Array(nf).fill(-1);
    for (let k = 0; k < nf; ++k) {
      const owner = set.fs[k];
      if (!symbolAt.has(owner)) {
        const j = owner < nj ? owner : -1;
        const own = owner >= nj ? owner - nj : k;
        symbolAt.set(owner, symbols.length);
        symbols.push({ node: owner, junction: j, kind: j >= 0 ? 2 : fixedKind[own], fixed: [], id: j >= 0 ? set.jid[j] : set.fid[own], pipe: j >= 0 ? -1 : set.fp[own] });
      }
      symbolOfFixed[k] = symbolAt.get(owner);
      symbols[symbolOfFixed[k]].fixed.push(k);
    }
    set.jt.forEach((t, j) => {
      if (t && !symbolAt.has(j)) { symbolAt.set(j, symbols.length); symbols.push({ node: j, junction: j, kind: 2, fixed: [], id: set.jid[j], pipe: -1 }); }
    });
    for (const sy of symbols) {
      // The level shown: the fixed grade of the symbol's first end.
      sy.level = sy.fixed.length ? sy.fixed[0] : -1;
      if (sy.kind === 2 && sy.level >= 0) sy.range = range(sols.map((s) => [s.f[sy.level]]));
      // A tank of its own junction stands on that junction's elevation.
      sy.bottom = sy.junction >= 0 && set.je[sy.junction] !== 0 ? set.je[sy.junction] : null;
    }
    const symbolOfJunction = new Array(nj).fill(-1);
    symbols.forEach((sy, s) => { if (sy.junction >= 0) symbolOfJunction[sy.junction] = s; });
    return { symbols, symbolOfFixed, symbolOfJunction };
  }

  // The steps of an EPS: the usual time between solutions is the period;
  // a time off the period grid is a sub-step, the same time twice a
  // repeated solution after a switch change.
  function stepNotes(set) {
    const sols = set.sol;
    let period = 0;
    if (set.eps && sols.length > 1) {
      const counts = new Map();
      for (let i = 1; i < sols.length; ++i) {
        const dt = Math.round((sols[i].t - sols[i - 1].t) * 1000) / 1000;
        if (dt > 0) counts.set(dt, (counts.get(dt) || 0) + 1);
      }
      let best = 0;
      counts.forEach((c, dt) => { if (c > best || (c === best && dt > period)) { best = c; period = dt; } });
    }
    return sols.map((s, i) => {
      if (!set.eps) return '';
      if (i > 0 && s.t === sols[i - 1].t) return 'same time again';
      if (period > 0) { const k = s.t / period; if (Math.abs(k - Math.round(k)) > 0.0005 / period) return 'sub-step'; }
      return '';
    });
  }

  // Parallel pipes between the same two nodes are drawn as arcs side by side.
  function parallelOffsets(set) {
    const np = set.pn.length;
    const bundle = new Map();
    const offset = new Array(np).fill(0);
    for (let i = 0; i < np; ++i) {
      const a = set.pa[i], b = set.pb[i];
      const key = Math.min(a, b) + ':' + Math.max(a, b);
      if (!bundle.has(key)) bundle.set(key, []);
      bundle.get(key).push(i);
    }
    bundle.forEach((list) => list.forEach((i, k) => {
      const o = k - (list.length - 1) / 2;
      offset[i] = set.pa[i] <= set.pb[i] ? o : -o;
    }));
    return offset;
  }

  // Short keys of the page data (written by view/html_page.cpp):
  //   pn pa pb pd pump valve pid pm rev: per pipe (number, end nodes as
  //     node indices, diameter, pump, valve, map id, added by the
  //     converter, runs opposite to the INP link);
  //   jn je jid jm jt: per junction (number, elevation, id, added by the
  //     converter, stands for a tank);
  //   fp fk fid fs: per fixed grade end (its pipe, kind, id, node index of
  //     the symbol that shows it); mp: pipes with a pump; xy: node places.
  function prepare(set) {
    const u = unitsOf(set.unit);
    const np = set.pn.length, nj = set.jn.length, nf = set.fp.length;
    const sols = set.sol;
    const opt = (key, n, v) => set[key] || new Array(n).fill(v);
    set.pid = opt('pid', np, ''); set.pm = opt('pm', np, 0); set.rev = opt('rev', np, 0);
    set.jid = opt('jid', nj, ''); set.jm = opt('jm', nj, 0); set.jt = opt('jt', nj, 0);
    set.fid = opt('fid', nf, '');
    set.fs = set.fs || set.fp.map((_, k) => nj + k);
    const fixedOf = new Array(np).fill(-1);
    set.fp.forEach((i, k) => { fixedOf[i] = k; });
    const area = set.pd.map((dia) => { const m = dia / u.diaFactor; return 3.14159 * m * m / 4; });
    const flows = sols.map((s) => s.v.map((v, i) => (v === null ? null : v * area[i] * u.flowFactor)));
    // Pressure head (length units); the unit chosen on the page scales it.
    const head = sols.map((s) => s.g.map((g, j) => (set.je[j] === 0 || g === null ? null : (g - set.je[j]) * set.sg)));
    const range = (rows) => {
      let lo = Infinity, hi = -Infinity;
      for (const r of rows) for (const x of r) { if (x === null) continue; if (x < lo) lo = x; if (x > hi) hi = x; }
      return lo === Infinity ? [0, 1] : [lo, hi];
    };
    const fixedKind = set.fk.map((k, i) => {
      if (k !== 0) return k;
      // Without the map file: a fixed grade that moves is a tank's level.
      let lo = Infinity, hi = -Infinity;
      for (const s of sols) { const v = s.f[i]; if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); } }
      return set.eps && hi - lo > 0.0005 ? 2 : 0;
    });
    const { symbols, symbolOfFixed, symbolOfJunction } = fixedSymbols(set, fixedKind, range);
    const minPressure = head.map((row) => {
      let best = null, at = -1;
      row.forEach((p, j) => { if (p !== null && (best === null || p < best)) { best = p; at = j; } });
      return { value: best, junction: at };
    });
    const stepNote = stepNotes(set);
    const offset = parallelOffsets(set);
    let lowest = -1, lowestValue = Infinity;
    head.forEach((row) => row.forEach((p, j) => { if (p !== null && p < lowestValue) { lowestValue = p; lowest = j; } }));
    // Colour scales: from the 2nd to the 98th percentile, so that a few
    // extreme values (a fast pipe by a source, a junction at a pump's
    // outlet) do not leave the rest in one colour; those beyond are clipped.
    const [v98] = percentiles(sols.map((s) => s.v), Math.abs, [0.98]);
    const [h98] = percentiles(sols.map((s) => s.h), Math.abs, [0.98]);
    const [p02, p98] = percentiles(head, (x) => x, [0.02, 0.98]);
    const [g02, g98] = percentiles(sols.map((s) => s.g), (x) => x, [0.02, 0.98]);
    const flow = range(flows.map((r) => r.map((x) => (x === null ? null : Math.abs(x)))));
    return {
      set, u, np, nj, nf, sols, flows, head, fixedKind, fixedOf, symbols, symbolOfFixed, symbolOfJunction,
      minPressure, stepNote, offset, lowest,
      vel: [0, v98 || 1], hl: [0, h98 || 1],
      qmax: Math.max(Math.abs(flow[0]), Math.abs(flow[1])) || 1,
      pr: p02 === null ? [0, 1] : [p02, p98 > p02 ? p98 : p02 + 1],
      gr: g02 === null ? [0, 1] : [g02, g98 > g02 ? g98 : g02 + 1],
    };
  }

  // ---------------------------------------------------------------------
  // State

  const state = {
    setIndex: 0, sol: 0, pipeMode: 'velocity', nodeMode: 'pressure', pressUnit: 0, labels: 'none', tankMode: 'surface', addMode: false,
    view: { s: 1, ox: 0, oy: 0 }, selection: [], playing: null, hover: null, d: null,
    table: { kind: 'junctions', sort: 1, desc: false, column: '', op: '<', value: '', text: '' },
  };
  const pressFactor = () => state.d.u.pressures[state.pressUnit][1];
  const pressUnit = () => state.d.u.pressures[state.pressUnit][0];
  const pressureAt = (sol, j) => { const v = state.d.head[sol] ? state.d.head[sol][j] : null; return v === null || v === undefined ? null : v * pressFactor(); };

  const map = $('map');
  // The map's place on the screen, from its box, which holds still while
  // the map itself is moved as a picture during a gesture (requestDraw).
  const mapbox = $('mapbox');
  function mapRect() {
    const b = mapbox.getBoundingClientRect();
    const left = b.left + mapbox.clientLeft, top = b.top + mapbox.clientTop;
    return { left, top, width: mapbox.clientWidth, height: mapbox.clientHeight, right: left + mapbox.clientWidth, bottom: top + mapbox.clientHeight };
  }
  const layers = {};
  // The scale of the page's sizes: the root font size over its usual 13 px.
  let ui = 1;
  let els = null;  // the drawn elements of the data set shown

  // ---------------------------------------------------------------------
  // Names: the map file's id with the HYDRAN number beside it.

  function junctionName(j) {
    const d = state.d, set = d.set;
    const s = d.symbolOfJunction[j];
    const what = s >= 0 ? 'Tank' : set.jm[j] ? 'Junction added by the converter' : 'Junction';
    return set.jid[j] && set.jid[j] !== String(set.jn[j]) ? `${what} ${set.jid[j]} (junction no. ${set.jn[j]})` : `${what} no. ${set.jn[j]}`;
  }
  const KIND_NAMES = { 0: 'Fixed grade node', 1: 'Reservoir', 2: 'Tank', 3: 'PRV' };
  function symbolName(sy) {
    const d = state.d, set = d.set;
    if (sy.junction >= 0) return junctionName(sy.junction);
    const what = KIND_NAMES[sy.kind];
    const numbers = sy.fixed.map((k) => set.pn[set.fp[k]]).join(', ');
    const pipes = sy.fixed.length > 1 ? 'pipes no. ' : 'pipe no. ';
    return sy.id ? `${what} ${sy.id} (${pipes}${numbers})` : `${what} of ${pipes}${numbers}`;
  }
  function pipeKind(i) {
    const set = state.d.set;
    return set.pump[i] ? 'Pump' : set.valve[i] ? 'Valve' : set.pm[i] ? 'Pipe added by the converter' : 'Pipe';
  }
  function pipeName(i) {
    const set = state.d.set;
    return set.pid[i] && set.pid[i] !== String(set.pn[i]) ? `${pipeKind(i)} ${set.pid[i]} (pipe no. ${set.pn[i]})` : `${pipeKind(i)} no. ${set.pn[i]}`;
  }
  // Short names for plot legends and tables.
  const withNumber = (id, n, letter) => (!id ? letter + n : id === String(n) ? id : `${id} (${n})`);
  const junctionShort = (j) => withNumber(state.d.set.jid[j], state.d.set.jn[j], 'J');
  const pipeShort = (i) => withNumber(state.d.set.pid[i], state.d.set.pn[i], 'P');
  function symbolShort(sy) {
    const set = state.d.set;
    if (sy.junction >= 0) return junctionShort(sy.junction);
    const n = set.pn[set.fp[sy.fixed[0]]];
    return sy.id ? `${sy.id} (${n})` : `${KIND_NAMES[sy.kind].toLowerCase()} ${n}`;
  }
  function nodeEndName(n) {
    const d = state.d;
    if (n < d.nj) return junctionShort(n);
    const k = n - d.nj;
    return symbolShort(d.symbols[d.symbolOfFixed[k]]);
  }
  function elementName(e) {
    return e.kind === 'junction' ? junctionName(e.i) : e.kind === 'pipe' ? pipeName(e.i) : symbolName(state.d.symbols[e.i]);
  }
  const sameElement = (a, b) => a && b && a.kind === b.kind && a.i === b.i;

  // ---------------------------------------------------------------------
  // Map: world coordinates to the screen

  function nodeXY(i) { const xy = state.d.set.xy; return [xy[2 * i], xy[2 * i + 1]]; }
  function toScreen(p) { const v = state.view; return [v.ox + v.s * p[0], v.oy - v.s * p[1]]; }

  function fit() {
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
  function pipeScale() {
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

  const SYMBOLS = {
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

  function build() {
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
  function pipeRange() { return state.pipeMode === 'velocity' ? state.d.vel : state.d.hl; }
  function nodeValue(j) {
    const d = state.d;
    if (!d.sols[state.sol]) return null;
    return state.nodeMode === 'pressure' ? pressureAt(state.sol, j) : d.sols[state.sol].g[j];
  }
  function nodeRange() {
    const d = state.d;
    return state.nodeMode === 'pressure' ? [d.pr[0] * pressFactor(), d.pr[1] * pressFactor()] : d.gr;
  }
  const isClosed = (s, i) => s && s.v[i] === 0 && s.h[i] === 0;
  const pipeWidth = (q) => ui * (1.6 + 6.4 * Math.sqrt(Math.min(1, Math.abs(q) / state.d.qmax)));

  // A pan or zoom: a small network is drawn anew at every frame; a large
  // one (thousands of elements take hundreds of milliseconds to place)
  // moves as a picture (a transform the browser applies without painting
  // again) until the gesture has ended.
  const LARGE = 2500;
  let frame = 0, settle = 0;
  let drawn = null;  // the view the elements were last placed for
  function requestDraw() {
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
  const viewMoved = () => drawn && (drawn.s !== state.view.s || drawn.ox !== state.view.ox || drawn.oy !== state.view.oy);
  // Places the elements for the view shown, once no finger or button
  // holds the map any more.
  function settleDraw() {
    clearTimeout(settle);
    if (pointers.size) return;
    if (viewMoved()) drawPlaces();
  }

  function drawPlaces() {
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

  function drawValues() {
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
  function drawHighlight() {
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
  function drawLabels() {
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

  // ---------------------------------------------------------------------
  // Header, legend and notes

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

  function updateHeader() {
    const d = state.d;
    const slider = $('solution');
    slider.max = Math.max(0, d.sols.length - 1);
    slider.value = state.sol;
    slider.disabled = d.sols.length < 2;
    $('play').disabled = d.sols.length < 2;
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

  function updateLegend() {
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

  function updateNotes() {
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

  // ---------------------------------------------------------------------
  // Plots over the solutions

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
      figures.push({ title: 'Pressure', yTitle: 'pressure', unit: pressUnit(), file: 'pressure', series: junctions.map((j) => ({ name: junctionShort(j), values: d.sols.map((_, t) => pressureAt(t, j)) })), empty: 'These junctions have no elevation, so no pressure.' });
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

  function updateCharts() {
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
      title: 'Lowest pressure over the junctions', yTitle: 'pressure', unit: pressUnit(), file: 'lowest-pressure',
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

  function updateCursors() {
    document.querySelectorAll('#chart-selection .chartbox, #chart-tanks, #chart-pumps, #chart-minimum').forEach(updateCursor);
    updateSummary();
  }

  // ---------------------------------------------------------------------
  // The table of junctions or pipes at the time shown

  function tableColumns() {
    const d = state.d, u = d.u, set = d.set;
    const s = () => d.sols[state.sol];
    if (state.table.kind === 'junctions') {
      return {
        rows: d.nj,
        element: (j) => ({ kind: 'junction', i: j }),
        columns: [
          { name: 'id', text: true, get: (j) => set.jid[j] || '' },
          { name: 'number', get: (j) => set.jn[j] },
          { name: `elevation (${u.len})`, get: (j) => (set.je[j] === 0 ? null : set.je[j]) },
          { name: `grade (${u.len})`, get: (j) => (s() ? s().g[j] : null) },
          { name: `pressure (${pressUnit()})`, get: (j) => pressureAt(state.sol, j), digits: 2 },
        ],
      };
    }
    return {
      rows: d.np,
      element: (i) => ({ kind: 'pipe', i }),
      columns: [
        { name: 'id', text: true, get: (i) => set.pid[i] || '' },
        { name: 'number', get: (i) => set.pn[i] },
        { name: 'kind', text: true, get: (i) => pipeKind(i).toLowerCase() },
        { name: 'from', text: true, get: (i) => nodeEndName(set.pa[i]) },
        { name: 'to', text: true, get: (i) => nodeEndName(set.pb[i]) },
        { name: `diameter (${u.dia})`, get: (i) => set.pd[i] },
        { name: `flow (${u.flow})`, get: (i) => (s() ? d.flows[state.sol][i] : null) },
        { name: `velocity (${u.vel})`, get: (i) => (s() ? s().v[i] : null) },
        { name: `head loss (${u.hl})`, get: (i) => (s() ? s().h[i] : null) },
        { name: 'state', text: true, get: (i) => (s() ? (isClosed(s(), i) ? 'closed' : 'open') : '') },
      ],
    };
  }

  // The rows that pass the filter, in the chosen order.
  function tableRows(t) {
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
  function updateTable() {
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
      t.columns.map((c) => { const v = c.get(r); return h('td', { class: c.text ? null : 'num' }, c.text ? v : typeof v === 'number' ? (c.name === 'number' ? String(v) : fmt(v, c.digits)) : '—'); })));
    clear($('table')).append(h('thead', null, head), h('tbody', null, body));
    $('table-count').textContent = rows.length > TABLE_SHOWN ? `${rows.length} rows, the first ${TABLE_SHOWN} shown (the CSV holds all)` : `${rows.length} rows`;
  }

  // ---------------------------------------------------------------------
  // Files out: CSV of the table and of plotted series, SVG and PNG of the
  // map and the plots.

  // A CSV field. A text that a spreadsheet would take for a formula gets a
  // leading apostrophe, so that an id from a file cannot run as one.
  function csvField(v, text) {
    if (v === null || v === undefined) return '';
    let s = String(v);
    if (text && /^[=+\-@\t\r]/.test(s)) s = "'" + s;
    return /[",\n\r]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
  }
  const csvLine = (fields, textMask) => fields.map((v, k) => csvField(v, textMask ? textMask[k] : true)).join(',');

  function download(name, mime, content) {
    const url = URL.createObjectURL(content instanceof Blob ? content : new Blob([content], { type: mime }));
    const a = h('a', { href: url, download: name });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  const baseName = () => DATA.title.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_.-]+/g, '_') + (DATA.sets.length > 1 ? '-set' + (state.setIndex + 1) : '');

  function downloadTable() {
    const t = tableColumns();
    const rows = tableRows(t);
    const lines = [csvLine(t.columns.map((c) => c.name))];
    for (const r of rows) lines.push(csvLine(t.columns.map((c) => c.get(r)), t.columns.map((c) => !!c.text)));
    const s = state.d.sols[state.sol];
    const when = s && state.d.set.eps ? '-' + clock(s.t).replace(':', 'h') : '-sim' + (state.sol + 1);
    download(`${baseName()}-${state.table.kind}${when}.csv`, 'text/csv', lines.join('\n') + '\n');
  }

  function downloadSeries(figure) {
    const d = state.d;
    const head = [d.set.eps ? 'time (h)' : 'simulation'].concat(figure.series.map((sr) => `${sr.name} ${figure.yTitle} (${figure.unit})`));
    const lines = [csvLine(head)];
    d.sols.forEach((s, t) => lines.push(csvLine([d.set.eps ? s.t : t + 1].concat(figure.series.map((sr) => sr.values[t])), [false].concat(figure.series.map(() => false)))));
    download(`${baseName()}-${figure.file}.csv`, 'text/csv', lines.join('\n') + '\n');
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
  function downloadSvg(node, name) { download(name, 'image/svg+xml', svgText(node)); }
  function downloadPng(node, name) {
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

  // ---------------------------------------------------------------------
  // Hover tooltips: the element nearest the pointer within a few pixels;
  // symbols lie over junctions and win over them, so every one can be
  // reached.

  function distanceToSegment(p, a, b) {
    const dx = b[0] - a[0], dy = b[1] - a[1];
    const l2 = dx * dx + dy * dy;
    let t = l2 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = Math.max(0, Math.min(1, t));
    return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
  }

  function pick(p) {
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
  function updateHover(ev) {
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

  // ---------------------------------------------------------------------
  // Selection and search

  // `add` (shift-click, or the compare button held down on a touch
  // screen, where there is no shift) puts the element beside those chosen.
  function select(e, add) {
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
  function centreOn(e) {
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
  function search(text) {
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

  function showSearch() {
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
  let drag = null, pinch = null;
  const pointers = new Map();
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
  // The sizes that follow the screen: the page's scale, and the header's
  // height, which the map's height leaves room for on a phone.
  function measure() {
    ui = parseFloat(getComputedStyle(document.documentElement).fontSize) / 13 || 1;
    document.documentElement.style.setProperty('--head', document.querySelector('header').offsetHeight + 'px');
  }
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

  function setSolution(i) {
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
  showSet(0);
  // For tests and benchmarks: move to a solution as the slider does.
  window.hydranView = { setSolution, select, search, state };
  document.body.dataset.ready = '1';
})();
