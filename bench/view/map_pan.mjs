// The time of a frame while the map of a page of hydran-view is dragged,
// in headless chromium: pointer events are sent from inside the page, one
// an animation frame, and each frame's time is taken from the event to
// the next frame. Then the time from letting go to the map placed anew
// and painted. Prints the median and slowest frames.
//
//   node map_pan.mjs --page PAGE.html --modules tests/node/node_modules
import path from 'node:path';

import { benchArguments, launchBrowser, openPage } from './browser.mjs';

const args = benchArguments();
const browser = await launchBrowser(args);
const page = await openPage(browser, args);
const result = await page.evaluate(async () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const map = document.getElementById('map');
  const r = map.getBoundingClientRect();
  const [x0, y0] = [r.left + r.width / 2, r.top + r.height / 2];
  const send = (type, x, target) => target.dispatchEvent(new PointerEvent(type, { pointerId: 1, clientX: x, clientY: y0, pointerType: 'mouse', bubbles: true }));
  await frame();
  send('pointerdown', x0, map);
  const frames = [];
  for (let k = 1; k <= 40; ++k) {
    const t = performance.now();
    send('pointermove', x0 + 5 * k, window);
    await frame();
    frames.push(performance.now() - t);
  }
  const t = performance.now();
  send('pointerup', x0 + 200, window);
  // Placed anew at once (a small network) or after the gesture's pause.
  await new Promise((resolve) => setTimeout(resolve, 250));
  await frame();
  await frame();
  const settle = performance.now() - t - 250;
  frames.sort((a, b) => a - b);
  return { median: frames[frames.length >> 1], max: frames[frames.length - 1], settle, elements: document.querySelectorAll('#map *').length };
});
console.log(`${path.basename(args.page)}: ${result.elements} map elements; a frame of the drag: median ${result.median.toFixed(1)} ms, ` +
  `slowest ${result.max.toFixed(1)} ms; placed anew after letting go: ${Math.max(0, result.settle).toFixed(0)} ms beyond the 250 ms waited`);
await browser.close();
