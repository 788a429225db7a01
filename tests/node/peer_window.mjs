// The peer's extended period simulation of an INP network with one
// junction drawing more over a time window, as JSON on standard output,
// for the Python package's agreement test of a fire flow over a window.
//
//   node peer_window.mjs NETWORK.inp JUNCTION FLOW T0 T1
//
// {"pressures": [[seconds, {id: pressure}], ...]} at every solution over
// the INP duration; FLOW in the flow unit the import converts to, drawn
// from T0 up to T1 (seconds, on the network's pattern steps) through a
// pattern of its own. Exit 77 (skipped) when the network or the peer is
// missing.

import { flowScale, openPeer, peerOrSkip } from "./peer_setup.mjs";

const [inp, junction, flow, from, to] = process.argv.slice(2);
const epanet = await peerOrSkip(inp);
const model = await openPeer(epanet, inp);
if (model.getOption(epanet.Option.Accuracy) > 0.001) model.setOption(epanet.Option.Accuracy, 0.001);

// 1 in the pattern steps within the window, 0 elsewhere.
const step = model.getTimeParameter(epanet.TimeParameter.PatternStep);
const duration = model.getTimeParameter(epanet.TimeParameter.Duration);
const factors = [];
for (let t = 0; t <= duration; t += step) factors.push(t >= Number(from) && t < Number(to) ? 1 : 0);
model.addPattern("hydran-window");
model.setPattern(model.getPatternIndex("hydran-window"), factors);
model.addDemand(model.getNodeIndex(junction), Number(flow) / flowScale(model), "hydran-window", "fire");

const nodes = model.getCount(epanet.CountType.NodeCount);
const pressures = [];
model.openH();
model.initH(epanet.InitHydOption.NoSave);
for (;;) {
  const t = model.runH();
  const at = {};
  for (let i = 1; i <= nodes; ++i)
    if (model.getNodeType(i) === epanet.NodeType.Junction)
      at[model.getNodeId(i)] = model.getNodeValue(i, epanet.NodeProperty.Pressure);
  pressures.push([t, at]);
  if (model.nextH() <= 0) break;
}
model.closeH();
model.close();
process.stdout.write(JSON.stringify({ pressures }));
