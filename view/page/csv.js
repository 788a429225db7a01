// The CSV files the page gives: the table at one time or at every time,
// and the series of a plot; numbers rounded as the page shows them.

import { plain } from './format.js';

// A CSV field. A text that a spreadsheet would take for a formula gets a
// leading apostrophe, so that an id from a file cannot run as one.
export function csvField(v, text) {
  if (v === null || v === undefined) return '';
  let s = String(v);
  if (text && /^[=+\-@\t\r]/.test(s)) s = "'" + s;
  return /[",\n\r]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}
export const csvLine = (fields, textMask) => fields.map((v, k) => csvField(v, textMask ? textMask[k] : true)).join(',');
const csvText = (lines) => lines.join('\n') + '\n';

// A table cell in a file: a text as it is, a whole number (an element's
// number) as it is, another number with the decimals the table shows.
function cellValue(c, v) {
  if (c.text) return v;
  if (typeof v !== 'number') return '';
  return c.whole ? String(v) : plain(v, c.digits);
}
const cellLine = (columns, r, before = []) =>
  csvLine([...before, ...columns.map((c) => cellValue(c, c.get(r)))], [...before.map(() => false), ...columns.map((c) => !!c.text)]);

// The rows of a table (columns {name, text, whole, digits, get(row)}).
export function tableCsv(columns, rows) {
  return csvText([csvLine(columns.map((c) => c.name)), ...rows.map((r) => cellLine(columns, r))]);
}

// The same rows at each of `times` ([label, solution]), a time column
// first: `columnsAt(solution)` gives the columns of that solution.
export function tableCsvOverTime(columnsAt, rows, times, timeTitle) {
  const lines = [];
  for (const [label, k] of times) {
    const columns = columnsAt(k);
    if (!lines.length) lines.push(csvLine([timeTitle, ...columns.map((c) => c.name)]));
    for (const r of rows) lines.push(cellLine(columns, r, [label]));
  }
  return csvText(lines);
}

// The series of a plot over the solutions: a column per series, headed by
// its name and quantity (once: a series named for the quantity, such as
// the lowest pressure, is not given it again) and unit.
export function seriesCsv(figure, times, timeTitle) {
  const head = (sr) => `${sr.name.endsWith(figure.yTitle) ? sr.name : sr.name + ' ' + figure.yTitle} (${figure.unit})`;
  const lines = [csvLine([timeTitle, ...figure.series.map(head)])];
  times.forEach(([label], t) => lines.push(csvLine([label, ...figure.series.map((sr) => plain(sr.values[t], figure.digits))], [false, ...figure.series.map(() => false)])));
  return csvText(lines);
}
