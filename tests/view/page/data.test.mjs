// A data set prepared for drawing: flows, pressures, the lowest pressure,
// tanks told from their moving level, the steps of an EPS and parallel
// pipes, on small sets worked out by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parallelOffsets, percentiles, prepare, stepNotes } from '../../../view/page/data.js';

// Three junctions (10 at 50 ft, 20 at 60 ft, 30 without elevation) fed by a
// fixed grade end through a 12-inch pipe, in GPM; two periods of an EPS in
// which the fixed grade falls from 160 to 158 ft.
function threeJunctions(extra = {}) {
  return {
    unit: 2, sg: 1, eps: true, complete: true, early: null, laidOut: true, placed: 0,
    pn: [1, 2, 3], pa: [3, 0, 1], pb: [0, 1, 2], pd: [12, 6, 6], pump: [0, 0, 0], valve: [0, 0, 0],
    jn: [10, 20, 30], je: [50, 60, 0],
    xy: [0, 0, 100, 0, 200, 0, -100, 0], fp: [0], fk: [0], fid: [''], fs: [3], mp: [],
    sol: [
      { t: 0, v: [1, 2, 0], h: [1.5, 4, 0], g: [150, 140.5, 120], f: [160], m: [] },
      { t: 1, v: [-0.5, 1, 0], h: [-0.4, 1, 0], g: [149, 139, 119], f: [158], m: [] },
    ],
    ...extra,
  };
}

test('flows from velocity and diameter, pressures from grade and elevation', () => {
  const d = prepare(threeJunctions());
  // 1 ft/s through 1 ft²·π/4 is 0.7854 ft³/s, 352.5 GPM; negative against the pipe.
  assert.ok(Math.abs(d.flows[0][0] - 352.5) < 0.1, `flow ${d.flows[0][0]}`);
  assert.ok(Math.abs(d.flows[1][0] + 176.3) < 0.1, `flow ${d.flows[1][0]}`);
  // Pressure head: grade less elevation; none without an elevation.
  assert.deepEqual(d.head[0], [100, 80.5, null]);
  assert.equal(d.fixedKind[0], 2, 'a fixed grade whose level moves in an EPS is a tank');
  assert.equal(prepare(threeJunctions({ eps: false, sol: threeJunctions().sol.slice(0, 1) })).fixedKind[0], 0);
  assert.equal(prepare(threeJunctions({ fk: [1] })).fixedKind[0], 1, 'the map file names the kind');
  const sg = prepare(threeJunctions({ sg: 0.5 }));
  assert.deepEqual(sg.head[0], [50, 40.25, null], 'a head of a lighter liquid makes less pressure');
});

test('the lowest pressure is at one of the network\'s own junctions', () => {
  // junction 20 has the lowest pressure (80.5 ft against 100 ft)
  const cases = [
    ['no map file', {}, 1],
    ['junction 20 added by the converter', { jid: ['A', 'tie', 'C'], jm: [0, 1, 0], jt: [0, 0, 0] }, 0],
    ['junction 20 a tank\'s own', { jid: ['A', 'T1', 'C'], jm: [0, 0, 0], jt: [0, 1, 0] }, 0],
    ['every junction with a pressure added', { jid: ['A', 'B', 'C'], jm: [1, 1, 0], jt: [0, 0, 0] }, -1],
  ];
  for (const [what, extra, want] of cases) {
    const d = prepare(threeJunctions(extra));
    assert.equal(d.lowest, want, what);
    assert.deepEqual(d.minPressure.map((m) => m.junction), [want, want], what);
    if (want >= 0) assert.equal(d.minPressure[0].value, d.head[0][want], what);
    else assert.equal(d.minPressure[0].value, null, what);
  }
});

test('percentiles of magnitudes pass over missing values', () => {
  assert.deepEqual(percentiles([[1, 2, null], [3, 4]], (x) => x, [0, 0.5, 0.98]), [1, 3, 4]);
  assert.deepEqual(percentiles([[-5, 1], [null]], Math.abs, [0, 0.98]), [1, 5]);
  assert.deepEqual(percentiles([[null]], (x) => x, [0.5]), [null]);
});

test('the steps of an EPS: repeated solutions and sub-steps', () => {
  const set = (eps, times) => ({ eps, sol: times.map((t) => ({ t })) });
  assert.deepEqual(stepNotes(set(true, [0, 1, 2, 2, 2.5, 3, 4])), ['', '', '', 'same time again', 'sub-step', '', '']);
  assert.deepEqual(stepNotes(set(true, [0, 0.25, 0.5, 0.5])), ['', '', '', 'same time again']);
  assert.deepEqual(stepNotes(set(false, [null, null])), ['', '']);
});

test('pipes between the same two nodes lie apart, whichever way they run', () => {
  const set = { pn: [1, 2, 3, 4], pa: [0, 1, 0, 0], pb: [1, 0, 1, 2] };
  const offset = parallelOffsets(set);
  // the side each is drawn on, seen from the lower node to the higher
  const side = offset.map((o, i) => (set.pa[i] <= set.pb[i] ? o : -o) + 0);
  assert.deepEqual(side.slice(0, 3).sort(), [-1, 0, 1]);
  assert.equal(offset[3], 0, 'a pipe of its own is straight');
});
