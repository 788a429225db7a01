// The page of hydran-view: the network map of a run's LINEPLOT files with
// its solutions, drawn from the data embedded above. No network access.
(function () {
  'use strict';

  const DATA = JSON.parse(document.getElementById('hydran-data').textContent);
  const SVGNS = 'http://www.w3.org/2000/svg';
  const $ = (id) => document.getElementById(id);

  // Unit system of a data set: the header's unit index (1 CFS, 2 GPM,
  // 3 MGD, 5 CMD). Pressure as the report gives it: psig from feet of
  // head with 62.4/144, kg/cm² from metres with 0.1.
  function unitsOf(index) {
    const si = index === 5;
    const flow = { 1: ['CFS', 1.0], 2: ['GPM', 448.86], 3: ['MGD', 0.646358], 5: ['CMD', 86400.0] }[index] || ['CFS', 1.0];
    return si
      ? { si, flow: flow[0], flowFactor: flow[1], len: 'm', vel: 'm/s', dia: 'mm', diaFactor: 1000, press: 'kg/cm²', pressFactor: 0.1, hl: 'm/1000 m' }
      : { si, flow: flow[0], flowFactor: flow[1], len: 'ft', vel: 'ft/s', dia: 'in', diaFactor: 12, press: 'psig', pressFactor: 62.4 / 144, hl: 'ft/1000 ft' };
  }

  // ---------------------------------------------------------------------
  // Colours

  const SEQUENTIAL = ['#313695', '#4575b4', '#74add1', '#abd9e9', '#fee090', '#fdae61', '#f46d43', '#d73027', '#a50026'];
  const PRESSURE = ['#a50026', '#d73027', '#f46d43', '#fdae61', '#fee08b', '#d9ef8b', '#a6d96a', '#66bd63', '#1a9850', '#006837'];
  const SERIES = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2', '#7f7f7f', '#bcbd22'];
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16));
  const SEQ_RGB = SEQUENTIAL.map(rgb);
  const PRESS_RGB = PRESSURE.map(rgb);

  function ramp(stops, t) {
    if (!(t >= 0)) t = 0;
    if (t > 1) t = 1;
    const x = t * (stops.length - 1);
    const i = Math.min(Math.floor(x), stops.length - 2);
    const f = x - i;
    const c = stops[i].map((v, k) => Math.round(v + (stops[i + 1][k] - v) * f));
    return 'rgb(' + c.join(',') + ')';
  }
  const gradientCss = (stops) => 'linear-gradient(to right,' + stops.join(',') + ')';

  // ---------------------------------------------------------------------
  // Numbers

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
  const fmtTime = (t) => (t === null ? '' : t.toFixed(3) + ' h');

  function niceTicks(lo, hi, count) {
    if (!(hi > lo)) { const d = Math.abs(lo) > 0 ? Math.abs(lo) * 0.05 : 1; lo -= d; hi += d; }
    const raw = (hi - lo) / count;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 2.5, 5, 10].map((m) => m * p).find((s) => s >= raw);
    const first = Math.ceil(lo / step) * step;
    const ticks = [];
    for (let v = first; v <= hi + step * 1e-6; v += step) ticks.push(Math.abs(v) < step * 1e-9 ? 0 : v);
    return { lo, hi, ticks, step };
  }

  // ---------------------------------------------------------------------
  // A data set prepared for drawing

  function prepare(set) {
    const u = unitsOf(set.unit);
    const np = set.pn.length, nj = set.jn.length, nf = set.fp.length;
    const sols = set.sol;
    const area = set.pd.map((d) => { const m = d / u.diaFactor; return 3.14159 * m * m / 4; });
    const flows = sols.map((s) => s.v.map((v, i) => (v === null ? null : v * area[i] * u.flowFactor)));
    const press = sols.map((s) => s.g.map((g, j) => (set.je[j] === 0 || g === null ? null : (g - set.je[j]) * set.sg * u.pressFactor)));
    // The top of a colour scale: the 98th percentile of the magnitudes, so
    // that one fast pipe by a source does not leave the rest in one colour.
    const top = (rows) => {
      const all = [];
      for (const r of rows) for (const x of r) if (x !== null) all.push(Math.abs(x));
      if (!all.length) return 1;
      all.sort((p, q) => p - q);
      return all[Math.min(all.length - 1, Math.floor(all.length * 0.98))] || all[all.length - 1] || 1;
    };
    const range = (rows, f) => {
      let lo = Infinity, hi = -Infinity;
      for (const r of rows) for (const x of r) { if (x === null) continue; const y = f ? f(x) : x; if (y < lo) lo = y; if (y > hi) hi = y; }
      return lo === Infinity ? [0, 1] : [lo, hi];
    };
    const fixedKind = set.fk.map((k, i) => {
      if (k !== 0) return k;
      // Without the map file: a fixed grade that moves is a tank's level.
      let lo = Infinity, hi = -Infinity;
      for (const s of sols) { const v = s.f[i]; if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); } }
      return set.eps && hi - lo > 0.0005 ? 2 : 0;
    });
    const tanks = [];
    fixedKind.forEach((k, i) => { if (k === 2) tanks.push(i); });
    const tankRange = fixedKind.map((k, i) => {
      if (k !== 2) return null;
      return range(sols.map((s) => [s.f[i]]));
    });
    const minPressure = press.map((row) => {
      let best = null, at = -1;
      row.forEach((p, j) => { if (p !== null && (best === null || p < best)) { best = p; at = j; } });
      return { value: best, junction: at };
    });
    // The steps of an EPS: the usual time between solutions is the period;
    // a time off the period grid is a sub-step, the same time twice a
    // repeated solution after a switch change.
    let period = 0;
    if (set.eps && sols.length > 1) {
      const counts = new Map();
      for (let i = 1; i < sols.length; ++i) {
        const d = Math.round((sols[i].t - sols[i - 1].t) * 1000) / 1000;
        if (d > 0) counts.set(d, (counts.get(d) || 0) + 1);
      }
      let best = 0;
      counts.forEach((c, d) => { if (c > best || (c === best && d > period)) { best = c; period = d; } });
    }
    const stepNote = sols.map((s, i) => {
      if (!set.eps) return '';
      if (i > 0 && s.t === sols[i - 1].t) return 'same time again';
      if (period > 0) { const k = s.t / period; if (Math.abs(k - Math.round(k)) > 0.0005 / period) return 'sub-step'; }
      return '';
    });
    // Parallel pipes between the same two nodes are drawn as arcs side by side.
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
    let lowest = -1, lowestValue = Infinity;
    press.forEach((row) => row.forEach((p, j) => { if (p !== null && p < lowestValue) { lowestValue = p; lowest = j; } }));
    return {
      set, u, np, nj, nf, sols, flows, press, fixedKind, tanks, tankRange, minPressure, stepNote, offset,
      vel: [0, top(sols.map((s) => s.v))],
      hl: [0, top(sols.map((s) => s.h))],
      flow: range(flows, Math.abs),
      pr: range(press),
      gr: range(sols.map((s) => s.g)),
      lowest,
    };
  }

  // ---------------------------------------------------------------------
  // State

  const state = {
    setIndex: 0, sol: 0, pipeMode: 'velocity', nodeMode: 'pressure',
    view: { s: 1, ox: 0, oy: 0 }, selected: -1, playing: null, hover: null, d: null,
  };

  const svg = $('map');
  const layers = {};
  let els = null;  // the drawn elements of the data set shown

  function el(name, attrs, parent) {
    const e = document.createElementNS(SVGNS, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }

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
    const r = svg.getBoundingClientRect();
    const pad = 36;
    const w = Math.max(x1 - x0, 1e-9), h = Math.max(y1 - y0, 1e-9);
    const s = Math.min((r.width - 2 * pad) / w, (r.height - 2 * pad) / h);
    state.view.s = s > 0 && Number.isFinite(s) ? s : 1;
    state.view.ox = r.width / 2 - state.view.s * (x0 + x1) / 2;
    state.view.oy = r.height / 2 + state.view.s * (y0 + y1) / 2;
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
  };

  function build() {
    const d = state.d, set = d.set;
    for (const name of ['pipes', 'arrows', 'marks', 'fixed', 'junctions']) {
      if (layers[name]) layers[name].remove();
      layers[name] = el('g', { id: 'layer-' + name }, svg);
    }
    els = { pipes: [], arrows: [], marks: [], fixed: [], tankFill: [], junctions: [] };
    for (let i = 0; i < d.np; ++i) {
      els.pipes.push(el('path', { class: 'pipe', 'data-i': i, 'data-number': set.pn[i] }, layers.pipes));
      els.arrows.push(el('path', { class: 'arrow', d: SYMBOLS.arrow, fill: '#17212b', 'fill-opacity': '0.78' }, layers.arrows));
      if (set.pump[i]) {
        const g = el('g', { class: 'pump', 'data-i': i }, layers.marks);
        el('circle', { r: 7, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.6 }, g);
        el('path', { d: 'M-3,-4.5L4.5,0L-3,4.5z', fill: '#17212b' }, g);
        els.marks[i] = g;
      } else if (set.valve[i] && !set.fixedOf[i]) {
        els.marks[i] = el('path', { class: 'valve', d: SYMBOLS.valve, fill: '#fff', stroke: '#17212b', 'stroke-width': 1.4 }, layers.marks);
      }
    }
    for (let k = 0; k < d.nf; ++k) {
      const kind = d.fixedKind[k];
      const g = el('g', { class: 'fixed kind-' + kind, 'data-k': k }, layers.fixed);
      if (kind === 2) {
        el('rect', { x: -7, y: -9, width: 14, height: 18, rx: 2, fill: '#fff', stroke: '#0b3d91', 'stroke-width': 1.6 }, g);
        els.tankFill[k] = el('rect', { x: -5.5, y: -7.5, width: 11, height: 15, fill: '#3b82c4' }, g);
      } else if (kind === 3) {
        el('path', { d: SYMBOLS.prv, fill: '#7b3fa0', stroke: '#3c1d52', 'stroke-width': 1 }, g);
      } else {
        el('path', { d: kind === 1 ? SYMBOLS.reservoir : SYMBOLS.fixed, fill: '#0b3d91', stroke: '#061f4a', 'stroke-width': 1 }, g);
        el('path', { d: 'M-4.5,1.5q1.5,-2 3,0t3,0t3,0', fill: 'none', stroke: '#9cc3ff', 'stroke-width': 1.3 }, g);
      }
      els.fixed.push(g);
    }
    for (let j = 0; j < d.nj; ++j) {
      els.junctions.push(el('circle', { class: 'junction', 'data-j': j, 'data-number': set.jn[j] }, layers.junctions));
    }
  }

  // ---------------------------------------------------------------------
  // Drawing: places (after a pan or zoom) and colours (after a new solution)

  function pipeValue(i) {
    const s = state.d.sols[state.sol];
    if (!s) return null;
    return state.pipeMode === 'velocity' ? s.v[i] : s.h[i];
  }
  function pipeRange() { return state.pipeMode === 'velocity' ? state.d.vel : state.d.hl; }
  function nodeValue(j) {
    const d = state.d;
    if (!d.sols[state.sol]) return null;
    return state.nodeMode === 'pressure' ? d.press[state.sol][j] : d.sols[state.sol].g[j];
  }
  function nodeRange() { return state.nodeMode === 'pressure' ? state.d.pr : state.d.gr; }
  const isClosed = (s, i) => s && s.v[i] === 0 && s.h[i] === 0;

  let frame = 0;
  function requestDraw() {
    if (frame) return;
    frame = requestAnimationFrame(() => { frame = 0; draw(); });
  }

  function draw() {
    const d = state.d, set = d.set;
    const s = d.sols[state.sol];
    const scale = pipeScale();
    const symbolScale = Math.max(0.75, Math.min(1.35, scale / 40));
    const jr = Math.max(2.5, Math.min(6.5, scale / 9));
    const [plo, phi] = pipeRange();
    const qmax = Math.max(Math.abs(d.flow[0]), Math.abs(d.flow[1])) || 1;
    d.geo = [];
    for (let i = 0; i < d.np; ++i) {
      const g = pipeGeometry(i);
      d.geo.push(g);
      const p = els.pipes[i];
      p.setAttribute('d', g.path);
      const closed = isClosed(s, i);
      const v = pipeValue(i);
      const q = s ? d.flows[state.sol][i] : null;
      const width = closed || q === null ? 1.6 : 1.6 + 6.4 * Math.sqrt(Math.abs(q) / qmax);
      p.setAttribute('stroke-width', width.toFixed(2));
      p.setAttribute('stroke', !s ? '#7d8a97' : closed ? '#8d98a3' : v === null ? '#000' : ramp(SEQ_RGB, (Math.abs(v) - 0) / (phi || 1)));
      p.classList.toggle('closed', closed);
      const arrow = els.arrows[i];
      const showArrow = s && !closed && q !== null && q !== 0 && !set.pump[i] && g.len > 34;
      if (showArrow) {
        const k = Math.max(1, Math.min(1.8, width / 3.2)) * symbolScale;
        const angle = g.angle + (q < 0 ? 180 : 0);
        arrow.setAttribute('transform', `translate(${g.mid[0].toFixed(1)},${g.mid[1].toFixed(1)}) rotate(${angle.toFixed(1)}) scale(${k.toFixed(2)})`);
        arrow.setAttribute('visibility', 'visible');
      } else {
        arrow.setAttribute('visibility', 'hidden');
      }
      const mark = els.marks[i];
      if (mark) {
        const dir = set.pump[i] && s && d.flows[state.sol][i] < 0 ? 180 : 0;
        mark.setAttribute('transform', `translate(${g.mid[0].toFixed(1)},${g.mid[1].toFixed(1)}) rotate(${(g.angle + dir).toFixed(1)}) scale(${symbolScale.toFixed(2)})`);
        if (set.pump[i]) mark.firstChild.setAttribute('fill', closed ? '#d9dee3' : '#fff');
      }
    }
    for (let k = 0; k < d.nf; ++k) {
      const p = toScreen(nodeXY(d.nj + k));
      els.fixed[k].setAttribute('transform', `translate(${p[0].toFixed(1)},${p[1].toFixed(1)}) scale(${symbolScale.toFixed(2)})`);
      const fill = els.tankFill[k];
      if (fill) {
        const r = d.tankRange[k];
        const v = s ? s.f[k] : null;
        const t = v === null || !(r[1] > r[0]) ? 0.5 : (v - r[0]) / (r[1] - r[0]);
        const h = 2 + 13 * t;
        fill.setAttribute('y', (7.5 - h).toFixed(2));
        fill.setAttribute('height', h.toFixed(2));
      }
    }
    const [nlo, nhi] = nodeRange();
    for (let j = 0; j < d.nj; ++j) {
      const c = els.junctions[j];
      const p = toScreen(nodeXY(j));
      c.setAttribute('cx', p[0].toFixed(1));
      c.setAttribute('cy', p[1].toFixed(1));
      c.setAttribute('r', (j === state.selected ? jr + 1.5 : jr).toFixed(2));
      const v = nodeValue(j);
      c.setAttribute('fill', v === null ? '#d5dadf' : ramp(PRESS_RGB, (v - nlo) / ((nhi - nlo) || 1)));
      c.classList.toggle('selected', j === state.selected);
    }
    updateHover();
  }

  // ---------------------------------------------------------------------
  // Header, legend and notes

  function solutionLabel(i) {
    const d = state.d;
    const s = d.sols[i];
    if (!s) return 'no solution';
    const parts = [];
    if (d.set.eps) parts.push('t = ' + fmtTime(s.t));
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

  function legendBar(title, stops, lo, hi, openTop) {
    return `<div class="legend-title">${title}</div><div class="bar" style="background:${gradientCss(stops)}"></div>` +
      `<div class="bar-ticks"><span>${fmt(lo)}</span><span>${fmt((lo + hi) / 2)}</span><span>${openTop ? '≥ ' : ''}${fmt(hi)}</span></div>`;
  }

  function updateLegend() {
    const d = state.d, u = d.u;
    const pr = pipeRange();
    const pipeTitle = state.pipeMode === 'velocity' ? `Pipe colour: velocity (${u.vel})` : `Pipe colour: head loss rate (${u.hl})`;
    const nr = nodeRange();
    const nodeTitle = state.nodeMode === 'pressure' ? `Junction colour: pressure (${u.press})` : `Junction colour: grade (${u.len})`;
    const qmax = Math.max(Math.abs(d.flow[0]), Math.abs(d.flow[1])) || 1;
    const widths = [0.1, 0.4, 1].map((f) => {
      const w = 1.6 + 6.4 * Math.sqrt(f);
      return `<div class="legend-row"><svg width="44" height="12"><line x1="2" y1="6" x2="42" y2="6" stroke="#5b7da8" stroke-width="${w}" stroke-linecap="round"/></svg>${fmt(f * qmax)} ${u.flow}</div>`;
    }).join('');
    const sym = (path, extra) => `<svg width="22" height="18" viewBox="-11 -9 22 18">${path}${extra || ''}</svg>`;
    const kinds = new Set(d.fixedKind);
    const items = [];
    if (kinds.has(0)) items.push(sym(`<path d="${SYMBOLS.fixed}" fill="#0b3d91"/><path d="M-4.5,1.5q1.5,-2 3,0t3,0t3,0" fill="none" stroke="#9cc3ff" stroke-width="1.3"/>`) + (d.set.eps ? 'fixed grade node (level constant)' : 'fixed grade node'));
    if (kinds.has(1)) items.push(sym(`<path d="${SYMBOLS.reservoir}" fill="#0b3d91"/><path d="M-4.5,1.5q1.5,-2 3,0t3,0t3,0" fill="none" stroke="#9cc3ff" stroke-width="1.3"/>`) + 'reservoir');
    if (kinds.has(2)) items.push(sym('<rect x="-7" y="-9" width="14" height="18" rx="2" fill="#fff" stroke="#0b3d91" stroke-width="1.6"/><rect x="-5.5" y="-1" width="11" height="8.5" fill="#3b82c4"/>') + 'tank (fill = level)');
    if (kinds.has(3)) items.push(sym(`<path d="${SYMBOLS.prv}" fill="#7b3fa0"/>`) + 'PRV (set grade)');
    if (d.set.pump.some((x) => x)) items.push(sym('<circle r="7" fill="#fff" stroke="#17212b" stroke-width="1.6"/><path d="M-3,-4.5L4.5,0L-3,4.5z" fill="#17212b"/>') + 'pump');
    if (d.set.valve.some((x, i) => x && !d.set.fixedOf[i])) items.push(sym(`<path d="${SYMBOLS.valve}" fill="#fff" stroke="#17212b" stroke-width="1.4"/>`) + 'valve');
    items.push(sym('<line x1="-10" y1="0" x2="10" y2="0" stroke="#8d98a3" stroke-width="1.6" stroke-dasharray="5 4"/>') + 'closed line (no flow)');
    items.push(sym(`<line x1="-10" y1="0" x2="10" y2="0" stroke="#abd9e9" stroke-width="3"/><path d="${SYMBOLS.arrow}" fill="#17212b"/>`) + 'flow direction');
    $('legend').innerHTML =
      legendBar(pipeTitle, SEQUENTIAL, 0, pr[1], true) +
      `<div class="legend-title" style="margin-top:8px">Pipe width: flow (${u.flow})</div>` + widths +
      '<div style="margin-top:8px"></div>' + legendBar(nodeTitle, PRESSURE, nr[0], nr[1]) +
      `<div class="symbols" style="margin-top:8px">${items.map((x) => `<div class="legend-row">${x}</div>`).join('')}</div>`;
  }

  function updateNotes() {
    const d = state.d, set = d.set;
    const notes = [];
    if (set.early !== null) {
      notes.push(`The run ended early: the solution at t = ${fmtTime(set.early)} was started but never written (a last time record without its values). ` +
        `The ${d.sols.length} solution${d.sols.length === 1 ? '' : 's'} written before it ${d.sols.length === 1 ? 'is' : 'are'} shown.`);
    }
    if (!set.complete) notes.push('The run ended while this data set was being read; its network is incomplete.');
    else if (d.sols.length === 0) notes.push('This data set has no solutions in the file (its analysis was not run, for example after a data error): only the network is shown.');
    $('notes').innerHTML = notes.map((n) => `<p>${n}</p>`).join('');
    $('layoutnote').textContent = set.laidOut ? 'No coordinates in the data: the map is laid out automatically.' : '';
  }

  // ---------------------------------------------------------------------
  // Plots over the solutions

  function chart(box, title, series, opts) {
    const d = state.d;
    box.innerHTML = '';
    box.cursor = null;
    const head = document.createElement('h2');
    head.textContent = title;
    box.appendChild(head);
    if (!series.length || d.sols.length === 0) {
      const p = document.createElement('div');
      p.className = 'empty';
      p.textContent = opts.empty;
      box.appendChild(p);
      return;
    }
    if (d.sols.length === 1) {
      // One solution: the values themselves say more than a plot.
      const list = document.createElement('div');
      list.className = 'summary';
      list.innerHTML = series.map((sr, k) => `<div><span class="swatch" style="background:${sr.color || SERIES[k % SERIES.length]}"></span>${sr.name}: <b>${fmt(sr.values[0])} ${opts.unit}</b></div>`).join('');
      box.appendChild(list);
      box.cursor = null;
      return;
    }
    const W = 360, H = 150, L = 46, R = 10, T = 8, B = 22;
    const xs = d.sols.map((s, i) => (d.set.eps ? s.t : i + 1));
    let lo = Infinity, hi = -Infinity;
    for (const sr of series) for (const v of sr.values) if (v !== null) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
    if (lo === Infinity) { lo = 0; hi = 1; }
    const yt = niceTicks(lo, hi, 4);
    const x0 = xs[0], x1 = xs[xs.length - 1] > xs[0] ? xs[xs.length - 1] : xs[0] + 1;
    const sx = (x) => L + (x - x0) / (x1 - x0) * (W - L - R);
    const yLo = Math.min(yt.lo, yt.ticks[0]), yHi = Math.max(yt.hi, yt.ticks[yt.ticks.length - 1]);
    const sy = (y) => T + (1 - (y - yLo) / ((yHi - yLo) || 1)) * (H - T - B);
    const s = el('svg', { viewBox: `0 0 ${W} ${H}`, preserveAspectRatio: 'none' });
    const axis = el('g', { class: 'axis' }, s);
    for (const v of yt.ticks) {
      el('line', { x1: L, x2: W - R, y1: sy(v), y2: sy(v) }, axis);
      el('text', { x: L - 4, y: sy(v) + 3, 'text-anchor': 'end' }, axis).textContent = fmt(v, stepDigits(yt.step));
    }
    const xt = niceTicks(x0, x1, 5);
    for (const v of xt.ticks) {
      if (v < x0 - 1e-9 || v > x1 + 1e-9) continue;
      el('text', { x: sx(v), y: H - 6, 'text-anchor': 'middle' }, axis).textContent = fmt(v, stepDigits(xt.step));
    }
    el('text', { x: W - R, y: H - 6, 'text-anchor': 'end' }, axis).textContent = '';
    series.forEach((sr, k) => {
      let path = '';
      sr.values.forEach((v, i) => { if (v !== null) path += (path && sr.values[i - 1] !== null ? 'L' : 'M') + sx(xs[i]).toFixed(1) + ',' + sy(v).toFixed(1); });
      el('path', { d: path, fill: 'none', stroke: sr.color || SERIES[k % SERIES.length], 'stroke-width': 1.8, 'vector-effect': 'non-scaling-stroke' }, s);
      if (d.sols.length <= 40) sr.values.forEach((v, i) => { if (v !== null) el('circle', { cx: sx(xs[i]), cy: sy(v), r: 1.8, fill: sr.color || SERIES[k % SERIES.length] }, s); });
    });
    const cursor = el('line', { class: 'cursor', y1: T, y2: H - B, stroke: '#f0a030', 'stroke-width': 1.5, 'vector-effect': 'non-scaling-stroke' }, s);
    box.cursor = { el: cursor, x: (i) => sx(xs[i]) };
    s.addEventListener('click', (ev) => {
      const r = s.getBoundingClientRect();
      const x = (ev.clientX - r.left) / r.width * W;
      let best = 0;
      xs.forEach((v, i) => { if (Math.abs(sx(v) - x) < Math.abs(sx(xs[best]) - x)) best = i; });
      setSolution(best);
    });
    const wrap = document.createElement('div');
    wrap.className = 'chart';
    wrap.appendChild(s);
    const cap = document.createElement('div');
    cap.className = 'caption';
    cap.innerHTML = series.map((sr, k) => `<span><span class="swatch" style="background:${sr.color || SERIES[k % SERIES.length]}"></span>${sr.name}</span>`).join('') +
      `<span style="margin-left:auto">${d.set.eps ? 'time (h)' : 'simulation'} · ${opts.unit}</span>`;
    wrap.appendChild(cap);
    box.appendChild(wrap);
  }

  function updateCharts() {
    const d = state.d, set = d.set, u = d.u;
    const label = (i) => (set.pid && set.pid[i] ? set.pid[i] : 'pipe ' + set.pn[i]);
    chart($('chart-tanks'), 'Tank water surfaces', d.tanks.map((k) => ({ name: label(set.fp[k]), values: d.sols.map((s) => s.f[k]) })),
      { unit: u.len, empty: set.eps ? 'No tank levels change in this data set.' : 'Tanks move only in an extended period simulation.' });
    chart($('chart-pumps'), 'Pump heads', set.mp.map((i, k) => ({ name: label(i), values: d.sols.map((s) => s.m[k]) })),
      { unit: u.len, empty: 'No pumps in this data set.' });
    const j = state.selected;
    chart($('chart-junction'), j >= 0 ? `Grade at junction ${set.jn[j]}${set.jid && set.jid[j] ? ' (' + set.jid[j] + ')' : ''}` : 'Grade at a junction',
      j >= 0 ? [{ name: 'grade', values: d.sols.map((s) => s.g[j]), color: '#1f77b4' }] : [],
      { unit: u.len, empty: 'Click a junction on the map.' });
    chart($('chart-minimum'), 'Lowest pressure', d.minPressure.some((m) => m.value !== null) ? [{ name: 'minimum over the junctions', values: d.minPressure.map((m) => m.value), color: '#d62728' }] : [],
      { unit: u.press, empty: 'No junction has an elevation, so no pressures.' });
    updateCursors();
  }

  function updateCursors() {
    for (const id of ['chart-tanks', 'chart-pumps', 'chart-junction', 'chart-minimum']) {
      const box = $(id);
      if (!box.cursor || !box.querySelector('svg')) continue;
      const x = box.cursor.x(state.sol).toFixed(1);
      box.cursor.el.setAttribute('x1', x);
      box.cursor.el.setAttribute('x2', x);
    }
    const d = state.d;
    const m = d.minPressure[state.sol];
    $('summary').innerHTML = m && m.value !== null
      ? `Lowest pressure now: <b>${fmt(m.value, 2)} ${d.u.press}</b> at junction ${d.set.jn[m.junction]}`
      : '';
  }

  // ---------------------------------------------------------------------
  // Hover tooltips: the element nearest the pointer within a few pixels

  function distanceToSegment(p, a, b) {
    const dx = b[0] - a[0], dy = b[1] - a[1];
    const l2 = dx * dx + dy * dy;
    let t = l2 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = Math.max(0, Math.min(1, t));
    return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
  }

  function pick(p) {
    const d = state.d;
    let best = null, bestD = 9;
    for (let j = 0; j < d.nj; ++j) {
      const q = toScreen(nodeXY(j));
      const dist = Math.hypot(p[0] - q[0], p[1] - q[1]);
      if (dist < bestD) { bestD = dist; best = { kind: 'junction', i: j }; }
    }
    if (best) return best;
    bestD = 11;
    for (let k = 0; k < d.nf; ++k) {
      const q = toScreen(nodeXY(d.nj + k));
      const dist = Math.hypot(p[0] - q[0], p[1] - q[1]);
      if (dist < bestD) { bestD = dist; best = { kind: 'fixed', i: k }; }
    }
    if (best) return best;
    bestD = 7;
    for (let i = 0; i < d.np; ++i) {
      const g = d.geo[i];
      const dist = Math.min(distanceToSegment(p, g.a, g.mid), distanceToSegment(p, g.mid, g.b));
      if (dist < bestD) { bestD = dist; best = { kind: 'pipe', i }; }
    }
    return best;
  }

  const row = (k, v) => `<tr><td>${k}</td><td>${v}</td></tr>`;

  function tipHtml(h) {
    const d = state.d, set = d.set, u = d.u, s = d.sols[state.sol];
    const endName = (n) => (n >= d.nj ? 'fixed grade node' : 'junction ' + set.jn[n]);
    if (h.kind === 'junction') {
      const j = h.i;
      let t = `<b>Junction ${set.jn[j]}</b>${set.jid && set.jid[j] ? ' · ' + set.jid[j] : ''}<table>`;
      if (s) t += row('grade', `${fmt(s.g[j])} ${u.len}`);
      t += row('elevation', set.je[j] === 0 ? 'none given' : `${fmt(set.je[j])} ${u.len}`);
      if (s) t += row('pressure', d.press[state.sol][j] === null ? '— (no elevation)' : `${fmt(d.press[state.sol][j], 2)} ${u.press}`);
      return t + '</table>';
    }
    if (h.kind === 'fixed') {
      const k = h.i, i = set.fp[k];
      const kind = d.fixedKind[k];
      const name = kind === 2 ? 'Tank' : kind === 3 ? 'PRV' : kind === 1 ? 'Reservoir' : 'Fixed grade node';
      let t = `<b>${name}</b> of pipe ${set.pn[i]}${set.pid && set.pid[i] ? ' · ' + set.pid[i] : ''}<table>`;
      if (s) t += row(kind === 2 ? 'water surface' : kind === 3 ? 'set grade' : 'grade', `${fmt(s.f[k])} ${u.len}`);
      if (s && kind === 2 && d.tankRange[k]) t += row('over the run', `${fmt(d.tankRange[k][0])} – ${fmt(d.tankRange[k][1])} ${u.len}`);
      return t + '</table>';
    }
    const i = h.i;
    let t = `<b>Pipe ${set.pn[i]}</b>${set.pid && set.pid[i] ? ' · ' + set.pid[i] : ''}${set.pump[i] ? ' · pump' : ''}<table>`;
    t += row('from – to', `${endName(set.pa[i])} – ${endName(set.pb[i])}`);
    t += row('diameter', `${fmt(set.pd[i], 2)} ${u.dia}`);
    if (s) {
      if (isClosed(s, i)) t += row('state', 'closed (no flow)');
      else {
        t += row('flow', `${fmt(d.flows[state.sol][i])} ${u.flow}`);
        t += row('velocity', `${fmt(s.v[i])} ${u.vel}`);
        t += row('head loss', `${fmt(s.h[i])} ${u.hl}`);
      }
      const k = set.mp.indexOf(i);
      if (k >= 0) t += row('pump head', `${fmt(s.m[k])} ${u.len}`);
    }
    return t + '</table>';
  }

  function mark(h, on) {
    if (!h) return;
    const e = h.kind === 'junction' ? els.junctions[h.i] : h.kind === 'pipe' ? els.pipes[h.i] : null;
    if (e) e.classList.toggle('hover', on);
  }

  let lastPointer = null;
  function updateHover(ev) {
    if (ev) lastPointer = { x: ev.clientX, y: ev.clientY };
    const tip = $('tip');
    if (!lastPointer || drag) { tip.style.display = 'none'; return; }
    const r = svg.getBoundingClientRect();
    const p = [lastPointer.x - r.left, lastPointer.y - r.top];
    const inside = p[0] >= 0 && p[1] >= 0 && p[0] <= r.width && p[1] <= r.height;
    const h = inside ? pick(p) : null;
    mark(state.hover, false);
    state.hover = h;
    mark(h, true);
    if (!h) { tip.style.display = 'none'; return; }
    tip.innerHTML = tipHtml(h);
    tip.style.display = 'block';
    const tw = tip.offsetWidth, th = tip.offsetHeight;
    let x = lastPointer.x + 14, y = lastPointer.y + 14;
    if (x + tw > window.innerWidth - 4) x = lastPointer.x - tw - 14;
    if (y + th > window.innerHeight - 4) y = lastPointer.y - th - 14;
    tip.style.left = x + 'px';
    tip.style.top = y + 'px';
  }

  // ---------------------------------------------------------------------
  // Interaction

  let drag = null;
  svg.addEventListener('mousedown', (ev) => {
    drag = { x: ev.clientX, y: ev.clientY, ox: state.view.ox, oy: state.view.oy, moved: false };
    svg.classList.add('dragging');
  });
  window.addEventListener('mousemove', (ev) => {
    if (drag) {
      const dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
      state.view.ox = drag.ox + dx;
      state.view.oy = drag.oy + dy;
      requestDraw();
      return;
    }
    updateHover(ev);
  });
  window.addEventListener('mouseup', (ev) => {
    if (!drag) return;
    const moved = drag.moved;
    drag = null;
    svg.classList.remove('dragging');
    if (!moved && ev.target.closest && ev.target.closest('#map')) {
      const r = svg.getBoundingClientRect();
      const h = pick([ev.clientX - r.left, ev.clientY - r.top]);
      if (h && h.kind === 'junction') {
        state.selected = h.i;
        updateCharts();
        requestDraw();
      }
    }
  });
  function zoomAt(px, py, factor) {
    const v = state.view;
    v.ox = px - (px - v.ox) * factor;
    v.oy = py - (py - v.oy) * factor;
    v.s *= factor;
    requestDraw();
  }
  svg.addEventListener('wheel', (ev) => {
    ev.preventDefault();
    const r = svg.getBoundingClientRect();
    zoomAt(ev.clientX - r.left, ev.clientY - r.top, Math.exp(-ev.deltaY * 0.0015));
  }, { passive: false });
  const centre = () => { const r = svg.getBoundingClientRect(); return [r.width / 2, r.height / 2]; };
  $('zoom-in').addEventListener('click', () => zoomAt(...centre(), 1.4));
  $('zoom-out').addEventListener('click', () => zoomAt(...centre(), 1 / 1.4));
  $('zoom-fit').addEventListener('click', () => { fit(); requestDraw(); });
  window.addEventListener('resize', () => { fit(); requestDraw(); });

  function setSolution(i) {
    state.sol = Math.max(0, Math.min(i, state.d.sols.length - 1));
    updateHeader();
    updateCursors();
    draw();
  }
  $('solution').addEventListener('input', (ev) => setSolution(Number(ev.target.value)));
  function stop() {
    clearInterval(state.playing);
    state.playing = null;
    $('play').textContent = '▶';
    $('play').title = 'Play';
  }
  $('play').addEventListener('click', () => {
    if (state.playing) { stop(); return; }
    if (state.sol >= state.d.sols.length - 1) setSolution(0);
    $('play').textContent = '❚❚';
    $('play').title = 'Pause';
    state.playing = setInterval(() => {
      if (state.sol >= state.d.sols.length - 1) { stop(); return; }
      setSolution(state.sol + 1);
    }, 450);
  });
  $('pipe-mode').addEventListener('change', (ev) => { state.pipeMode = ev.target.value; updateLegend(); draw(); });
  $('node-mode').addEventListener('change', (ev) => { state.nodeMode = ev.target.value; updateLegend(); draw(); });

  function showSet(k) {
    stop();
    state.setIndex = k;
    const set = DATA.sets[k];
    set.fixedOf = new Array(set.pn.length).fill(false);
    set.fp.forEach((i) => { set.fixedOf[i] = true; });
    state.d = prepare(set);
    state.sol = 0;
    state.selected = state.d.lowest;
    build();
    updateNotes();  // before fitting: the notes take height from the map
    fit();
    updateHeader();
    updateLegend();
    updateCharts();
    draw();
  }

  const select = $('dataset');
  DATA.sets.forEach((set, k) => {
    const o = document.createElement('option');
    o.value = k;
    o.textContent = `Data set ${k + 1}: ${set.pn.length} pipes, ${set.sol.length} ${set.eps ? 'solutions (EPS)' : set.sol.length === 1 ? 'simulation' : 'simulations'}`;
    select.appendChild(o);
  });
  select.disabled = DATA.sets.length < 2;
  select.addEventListener('change', (ev) => showSet(Number(ev.target.value)));
  showSet(0);
  document.body.dataset.ready = '1';
})();
