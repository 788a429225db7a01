// The peer's solution of an INP network, as JSON on standard output, for
// the Python package's agreement tests.
//
//   node peer_solution.mjs NETWORK.inp [--add-demand JUNCTION FLOW] [--close LINK]
//
// {"links": {id: flow}, "heads": {id: head}, "pressures": {id: pressure}}
// at time 0, flows in the flow unit the import converts to (IMGD and AFD
// to GPM, SI units to CMD), and {"tanks": {id: [[seconds, head], ...]}} at
// every solution over the INP duration; of the network as it is, or with
// one junction drawing FLOW more (in that unit, with no pattern) or one
// link closed. Exit 77 (skipped) when the network or the peer is missing.

import { flowScale, openPeer, peerOrSkip } from "./peer_setup.mjs";

const [inp, ...rest] = process.argv.slice(2);
const epanet = await peerOrSkip(inp);
const model = await openPeer(epanet, inp);
// The import tightens an accuracy coarser than 0.001: the same here.
if (model.getOption(epanet.Option.Accuracy) > 0.001) model.setOption(epanet.Option.Accuracy, 0.001);
const scale = flowScale(model);

function hasPattern(id) {
  try {
    model.getPatternIndex(id);
    return true;
  } catch {
    return false;
  }
}
for (let k = 0; k < rest.length; ++k) {
  if (rest[k] === "--add-demand") {
    // A demand without a pattern would follow the default pattern: the fire
    // flow gets one of its own, 1 at every step.
    if (!hasPattern("hydran-fire")) {
      model.addPattern("hydran-fire");
      model.setPattern(model.getPatternIndex("hydran-fire"), [1]);
    }
    model.addDemand(model.getNodeIndex(rest[k + 1]), Number(rest[k + 2]) / scale, "hydran-fire", "fire");
    k += 2;
  } else if (rest[k] === "--close") {
    model.setLinkValue(model.getLinkIndex(rest[++k]), epanet.LinkProperty.InitStatus, 0);
  } else {
    throw new Error(`unknown argument ${rest[k]}`);
  }
}

const links = {}, heads = {}, pressures = {}, tanks = {};
const nodes = model.getCount(epanet.CountType.NodeCount);
const tankIndexes = [];
for (let i = 1; i <= nodes; ++i)
  if (model.getNodeType(i) === epanet.NodeType.Tank) {
    tankIndexes.push(i);
    tanks[model.getNodeId(i)] = [];
  }
model.openH();
model.initH(epanet.InitHydOption.NoSave);
for (let first = true; ; first = false) {
  const t = model.runH();
  if (first) {
    for (let i = 1; i <= model.getCount(epanet.CountType.LinkCount); ++i)
      links[model.getLinkId(i)] = model.getLinkValue(i, epanet.LinkProperty.Flow) * scale;
    for (let i = 1; i <= nodes; ++i) {
      heads[model.getNodeId(i)] = model.getNodeValue(i, epanet.NodeProperty.Head);
      pressures[model.getNodeId(i)] = model.getNodeValue(i, epanet.NodeProperty.Pressure);
    }
  }
  for (const i of tankIndexes) tanks[model.getNodeId(i)].push([t, model.getNodeValue(i, epanet.NodeProperty.Head)]);
  if (model.nextH() <= 0) break;
}
model.closeH();
model.close();
process.stdout.write(JSON.stringify({ links, heads, pressures, tanks }));
