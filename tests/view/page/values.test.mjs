// The page's units, colour scales and numbers, against values worked out
// by hand or from the physical constants.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unitsOf } from '../../../view/page/units.js';
import { PRESSURE, PRESS_TABLE, SEQUENTIAL, SEQ_TABLE, ramp } from '../../../view/page/colours.js';
import { clock, fmt, niceTicks, plain, stepDigits, timeTicks } from '../../../view/page/format.js';

const near = (a, b, rel) => Math.abs(a - b) <= rel * Math.abs(b);

test('units follow the results file\'s unit index', () => {
  // index, flow unit, flow units in 1 ft³/s (or 1 m³/s), SI
  const cases = [[1, 'CFS', 1, false], [2, 'GPM', 448.831, false], [3, 'MGD', 0.646317, false], [5, 'CMD', 86400, true], [4, 'CFS', 1, false], [undefined, 'CFS', 1, false]];
  for (const [index, flow, perBase, si] of cases) {
    const u = unitsOf(index);
    assert.equal(u.flow, flow, `index ${index}`);
    assert.ok(near(u.flowFactor, perBase, 1e-4), `index ${index}: ${u.flowFactor} ${flow} in one base unit, not ${perBase}`);
    assert.equal(u.si, si);
    assert.equal(u.len, si ? 'm' : 'ft');
  }
});

test('pressures from a head of water', () => {
  // 2.3067 ft of water make 1 psi; 10 m about 1 kg/cm²; 1 m 9.80665 kPa.
  const us = Object.fromEntries(unitsOf(2).pressures);
  assert.ok(near(100 * us.psig, 100 / 2.3067, 1e-3), `100 ft: ${100 * us.psig} psig`);
  assert.equal(us.ft, 1);
  const si = Object.fromEntries(unitsOf(5).pressures);
  assert.ok(near(10 * si['kg/cm²'], 1, 1e-9));
  assert.ok(near(si.kPa, 9.80665, 1e-9));
  assert.equal(si.m, 1);
});

test('a colour scale runs from its first stop to its last, clipped outside', () => {
  const rgbOf = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(',')})`;
  for (const [table, stops] of [[SEQ_TABLE, SEQUENTIAL], [PRESS_TABLE, PRESSURE]]) {
    const first = rgbOf(stops[0]), last = rgbOf(stops[stops.length - 1]);
    for (const [t, want] of [[0, first], [1, last], [-0.5, first], [7, last], [NaN, first], [undefined, first]]) assert.equal(ramp(table, t), want, `t = ${t}`);
    const middle = ramp(table, 0.5);
    assert.ok(middle !== first && middle !== last);
  }
});

test('numbers show about four figures', () => {
  const cases = [[1234.5, undefined, '1,235'], [123.46, undefined, '123.5'], [12.3456, undefined, '12.35'], [0.12345, undefined, '0.123'],
    [-12.3456, undefined, '-12.35'], [5, 2, '5.00'], [null, undefined, '—'], [undefined, 1, '—'], [NaN, undefined, '—']];
  for (const [v, digits, want] of cases) assert.equal(fmt(v, digits), want, `fmt(${v}, ${digits})`);
});

test('numbers in files: rounded as shown, no separators, no float noise', () => {
  const cases = [[1234.5, undefined, '1235'], [40.517100000000006, undefined, '40.52'], [40.517100000000006, 2, '40.52'], [-0.0001, 3, '0.000'],
    [-0.0004, undefined, '0.000'], [-7.25, 1, '-7.3'], [123456.7, 1, '123456.7'], [null, undefined, ''], [NaN, 2, '']];
  for (const [v, digits, want] of cases) assert.equal(plain(v, digits), want, `plain(${v}, ${digits})`);
});

test('times as hh:mm', () => {
  for (const [t, want] of [[0, '00:00'], [1.5, '01:30'], [25.25, '25:15'], [0.9999, '01:00'], [4.255, '04:15'], [null, ''], [undefined, '']]) assert.equal(clock(t), want, `clock(${t})`);
});

test('axis ticks: evenly spaced round steps that span the values', () => {
  for (const [lo, hi] of [[0, 97], [-3.2, 7.9], [0.001, 0.0042], [1000, 1000], [0, 0], [-250, -20]]) {
    const { ticks, step, lo: l, hi: h } = niceTicks(lo, hi, 4);
    const mantissa = step / 10 ** Math.floor(Math.log10(step));
    assert.ok([1, 2, 2.5, 5].some((m) => Math.abs(m - mantissa) < 1e-9), `${lo}..${hi}: step ${step}`);
    assert.ok(ticks.length >= 2 && ticks.length <= 6, `${lo}..${hi}: ${ticks}`);
    assert.ok(l <= Math.min(lo, hi) && h >= Math.max(lo, hi) && h > l);
    assert.ok(ticks[0] >= l - 1e-9 && ticks[0] < l + step && ticks[ticks.length - 1] <= h + step * 1e-6);
    ticks.slice(1).forEach((v, k) => assert.ok(Math.abs(v - ticks[k] - step) < step * 1e-6));
  }
  // Time ticks on the hours (or quarters), at most seven.
  const hours = (lo, hi) => timeTicks(lo, hi).map((v) => v + 0);
  assert.deepEqual(hours(0, 24), [0, 4, 8, 12, 16, 20, 24]);
  assert.deepEqual(hours(0, 2), [0, 0.5, 1, 1.5, 2]);
  assert.deepEqual(hours(1.2, 4.9), [2, 3, 4]);
  assert.deepEqual(hours(0, 168), [0, 48, 96, 144]);
  for (const [s, d] of [[5, 0], [2.5, 1], [0.25, 2], [0.001, 3]]) assert.equal(stepDigits(s), d, `step ${s}`);
});
