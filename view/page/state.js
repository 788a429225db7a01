// What the page shows: the data set, the solution, the modes chosen, the
// view of the map and the selection; and the scale of the page's sizes.

export const state = {
  setIndex: 0, sol: 0, pipeMode: 'velocity', nodeMode: 'pressure', pressUnit: 0, labels: 'none', tankMode: 'surface', addMode: false,
  view: { s: 1, ox: 0, oy: 0 }, selection: [], playing: null, hover: null, d: null,
  table: { kind: 'junctions', sort: 1, desc: false, column: '', op: '<', value: '', text: '', times: 'shown' },
};
export const pressFactor = () => state.d.u.pressures[state.pressUnit][1];
export const pressUnit = () => state.d.u.pressures[state.pressUnit][0];
export const pressureAt = (sol, j) => { const v = state.d.head[sol] ? state.d.head[sol][j] : null; return v === null || v === undefined ? null : v * pressFactor(); };

// The scale of the page's sizes: the root font size over its usual 13 px.
export let ui = 1;
// The sizes that follow the screen: the page's scale, and the header's
// height, which the map's height leaves room for on a phone.
export function measure() {
  ui = parseFloat(getComputedStyle(document.documentElement).fontSize) / 13 || 1;
  document.documentElement.style.setProperty('--head', document.querySelector('header').offsetHeight + 'px');
}
