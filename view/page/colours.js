// The colour scales of the map and the colours of plot series.

export const SEQUENTIAL = ['#313695', '#4575b4', '#74add1', '#abd9e9', '#fee090', '#fdae61', '#f46d43', '#d73027', '#a50026'];
export const PRESSURE = ['#a50026', '#d73027', '#f46d43', '#fdae61', '#fee08b', '#d9ef8b', '#a6d96a', '#66bd63', '#1a9850', '#006837'];
// Plot series; the time cursor is black and dashed, which none of these is.
export const SERIES = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b', '#e377c2', '#7f7f7f', '#bcbd22'];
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
export const SEQ_TABLE = rampTable(SEQ_RGB);
export const PRESS_TABLE = rampTable(PRESS_RGB);
export function ramp(table, t) {
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  return table[Math.round(t * 63)];
}
export const gradientCss = (stops) => 'linear-gradient(to right,' + stops.join(',') + ')';
