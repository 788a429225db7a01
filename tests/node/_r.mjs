import { openPeer } from "./peer_setup.mjs";
const epanet = await import("epanet-js");
const model = await openPeer(epanet, process.argv[2]);
model.openH(); model.initH(0); model.runH();
for (let i=1;i<=model.getCount(epanet.CountType.LinkCount);++i) console.log(model.getLinkId(i), model.getLinkValue(i, epanet.LinkProperty.Flow).toFixed(4), model.getLinkValue(i, epanet.LinkProperty.Status));
