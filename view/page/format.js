// Numbers and times as the page shows them, and the ticks of the plots' axes.

// Decimals shown of a value: fewer as it grows, about four figures.
function shownDigits(v) {
  const a = Math.abs(v);
  return a >= 1000 ? 0 : a >= 100 ? 1 : a >= 10 ? 2 : 3;
}
const missing = (v) => v === null || v === undefined || Number.isNaN(v);
export function fmt(v, digits) {
  if (missing(v)) return '—';
  if (digits === undefined) digits = shownDigits(v);
  return v.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}
// A value rounded as fmt() shows it, without thousands separators, for the
// files the page gives; empty when there is none.
export function plain(v, digits) {
  if (missing(v)) return '';
  if (digits === undefined) digits = shownDigits(v);
  const s = v.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false });
  return Number(s) === 0 ? s.replace('-', '') : s;
}
// Decimals that show every tick of a step apart.
export function stepDigits(step) {
  for (let d = 0; d < 6; ++d) if (Math.abs(step * 10 ** d - Math.round(step * 10 ** d)) < 1e-6) return d;
  return 6;
}
// Hours from the start as a clock time, hh:mm (hours go on past 24).
export function clock(t) {
  if (t === null || t === undefined) return '';
  const minutes = Math.round(t * 60);
  const hh = Math.floor(minutes / 60), mm = minutes - hh * 60;
  return String(hh).padStart(2, '0') + ':' + String(mm).padStart(2, '0');
}

export function niceTicks(lo, hi, count) {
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
export function timeTicks(lo, hi) {
  const span = hi - lo;
  const step = [0.25, 0.5, 1, 2, 3, 4, 6, 12, 24, 48, 168].find((s) => span / s <= 6) || 168;
  const ticks = [];
  for (let v = Math.ceil(lo / step - 1e-9) * step; v <= hi + 1e-9; v += step) ticks.push(v);
  return ticks;
}
