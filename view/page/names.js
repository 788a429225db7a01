// Names: the map file's id with the HYDRAN number beside it.

import { state } from './state.js';

export function junctionName(j) {
  const d = state.d, set = d.set;
  const s = d.symbolOfJunction[j];
  const what = s >= 0 ? 'Tank' : set.jm[j] ? 'Junction added by the converter' : 'Junction';
  return set.jid[j] && set.jid[j] !== String(set.jn[j]) ? `${what} ${set.jid[j]} (junction no. ${set.jn[j]})` : `${what} no. ${set.jn[j]}`;
}
const KIND_NAMES = { 0: 'Fixed grade node', 1: 'Reservoir', 2: 'Tank', 3: 'PRV' };
export function symbolName(sy) {
  const d = state.d, set = d.set;
  if (sy.junction >= 0) return junctionName(sy.junction);
  const what = KIND_NAMES[sy.kind];
  const numbers = sy.fixed.map((k) => set.pn[set.fp[k]]).join(', ');
  const pipes = sy.fixed.length > 1 ? 'pipes no. ' : 'pipe no. ';
  return sy.id ? `${what} ${sy.id} (${pipes}${numbers})` : `${what} of ${pipes}${numbers}`;
}
export function pipeKind(i) {
  const set = state.d.set;
  return set.pump[i] ? 'Pump' : set.valve[i] ? 'Valve' : set.pm[i] ? 'Pipe added by the converter' : 'Pipe';
}
export function pipeName(i) {
  const set = state.d.set;
  return set.pid[i] && set.pid[i] !== String(set.pn[i]) ? `${pipeKind(i)} ${set.pid[i]} (pipe no. ${set.pn[i]})` : `${pipeKind(i)} no. ${set.pn[i]}`;
}
// Short names for plot legends and tables.
const withNumber = (id, n, letter) => (!id ? letter + n : id === String(n) ? id : `${id} (${n})`);
export const junctionShort = (j) => withNumber(state.d.set.jid[j], state.d.set.jn[j], 'J');
export const pipeShort = (i) => withNumber(state.d.set.pid[i], state.d.set.pn[i], 'P');
export function symbolShort(sy) {
  const set = state.d.set;
  if (sy.junction >= 0) return junctionShort(sy.junction);
  const n = set.pn[set.fp[sy.fixed[0]]];
  return sy.id ? `${sy.id} (${n})` : `${KIND_NAMES[sy.kind].toLowerCase()} ${n}`;
}
export function nodeEndName(n) {
  const d = state.d;
  if (n < d.nj) return junctionShort(n);
  const k = n - d.nj;
  return symbolShort(d.symbols[d.symbolOfFixed[k]]);
}
export function elementName(e) {
  return e.kind === 'junction' ? junctionName(e.i) : e.kind === 'pipe' ? pipeName(e.i) : symbolName(state.d.symbols[e.i]);
}
export const sameElement = (a, b) => a && b && a.kind === b.kind && a.i === b.i;
