// The CSV files of the page: fields a spreadsheet reads as given, numbers
// rounded as the page shows them, one or every time, clean headers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { csvField, seriesCsv, tableCsv, tableCsvOverTime } from '../../../view/page/csv.js';

test('fields: quoted where needed, formulas kept as text', () => {
  const cases = [['plain', true, 'plain'], ['a,b', true, '"a,b"'], ['say "hi"', true, '"say ""hi"""'], ['two\nlines', true, '"two\nlines"'],
    ['=SUM(A1)', true, "'=SUM(A1)"], ['+1', true, "'+1"], ['@x', true, "'@x"], ['-3', true, "'-3"], ['-3', false, '-3'], [null, true, ''], [undefined, false, ''], [0, false, '0']];
  for (const [v, text, want] of cases) assert.equal(csvField(v, text), want, `csvField(${JSON.stringify(v)}, ${text})`);
});

// Two junctions at two times; numbers as the table shows them.
const grades = [[995.791, 40.517100000000006], [983.818, null]];
const columnsAt = (k) => [
  { name: 'id', text: true, get: (r) => ['=J1', 'J2'][r] },
  { name: 'number', whole: true, get: (r) => [10, 12345][r] },
  { name: 'grade (ft)', get: (r) => grades[k][r] },
  { name: 'pressure (psig)', digits: 2, get: (r) => [43.3333, -0.001][r] },
];

test('the table at one time', () => {
  assert.equal(tableCsv(columnsAt(0), [1, 0]),
    'id,number,grade (ft),pressure (psig)\nJ2,12345,40.52,0.00\n\'=J1,10,995.8,43.33\n');
});

test('the table at every time: the same rows for each, after the time', () => {
  assert.equal(tableCsvOverTime(columnsAt, [0, 1], [['0.000', 0], ['1.500', 1]], 'time (h)'),
    'time (h),id,number,grade (ft),pressure (psig)\n' +
    '0.000,\'=J1,10,995.8,43.33\n0.000,J2,12345,40.52,0.00\n' +
    '1.500,\'=J1,10,983.8,43.33\n1.500,J2,12345,,0.00\n');
});

test('a plot\'s series: each header names the quantity once', () => {
  const figure = { yTitle: 'pressure', unit: 'psig', digits: 2, series: [{ name: 'lowest pressure', values: [40.517100000000006, null] }, { name: 'J10', values: [1, -2.005] }] };
  assert.equal(seriesCsv(figure, [['1', 0], ['2', 1]], 'simulation'),
    'simulation,lowest pressure (psig),J10 pressure (psig)\n1,40.52,1.00\n2,,-2.01\n');
});
