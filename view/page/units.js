// Units of a data set: the header's unit index (1 CFS, 2 GPM, 3 MGD,
// 5 CMD). Pressure as the report gives it (psig from feet of head with
// 62.4/144, kg/cm² from metres with 0.1), or as head, or kPa for SI.
export function unitsOf(index) {
  const si = index === 5;
  const flow = { 1: ['CFS', 1.0], 2: ['GPM', 448.86], 3: ['MGD', 0.646358], 5: ['CMD', 86400.0] }[index] || ['CFS', 1.0];
  const pressures = si
    ? [['kg/cm²', 0.1], ['m', 1], ['kPa', 9.80665]]
    : [['psig', 62.4 / 144], ['ft', 1]];
  return si
    ? { si, flow: flow[0], flowFactor: flow[1], len: 'm', vel: 'm/s', dia: 'mm', diaFactor: 1000, pressures, hl: 'm/1000 m' }
    : { si, flow: flow[0], flowFactor: flow[1], len: 'ft', vel: 'ft/s', dia: 'in', diaFactor: 12, pressures, hl: 'ft/1000 ft' };
}
