// The time a page of hydran-view takes from its opening to its first
// painted map, in headless chromium (the page's data read, the data set
// prepared, every element built and placed): the median of three loads.
//
//   node page_load.mjs --page PAGE.html --modules tests/node/node_modules
import path from 'node:path';

import { benchArguments, launchBrowser } from './browser.mjs';

const args = benchArguments();
const browser = await launchBrowser(args);
const times = [];
for (let k = 0; k < 3; ++k) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  const t0 = performance.now();
  await page.goto('file://' + path.resolve(args.page));
  await page.waitForSelector('body[data-ready="1"]', { timeout: 60000 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  times.push(performance.now() - t0);
  await page.close();
}
await browser.close();
times.sort((a, b) => a - b);
console.log(`open to painted map: median ${times[1].toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(', ')})`);
