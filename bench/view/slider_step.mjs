// The time of one step of the time slider on a page of hydran-view, in
// headless chromium: the slider's input event is sent, then the page is
// made to lay itself out and paint (two animation frames). Prints the
// median and the slowest of the steps through all solutions, several
// passes over them.
//
//   node slider_step.mjs --page PAGE.html --modules tests/node/node_modules [--passes N]
import path from 'node:path';

import { benchArguments, launchBrowser, openPage } from './browser.mjs';

const args = benchArguments();
const browser = await launchBrowser(args);
const page = await openPage(browser, args, 30000);
const result = await page.evaluate(async (passes) => {
  const slider = document.getElementById('solution');
  const count = Number(slider.max) + 1;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const script = [], total = [];
  for (let p = 0; p < passes; ++p) {
    for (let i = 0; i < count; ++i) {
      await frame();
      const t0 = performance.now();
      slider.value = String((i + 1) % count);
      slider.dispatchEvent(new Event('input'));
      document.body.getBoundingClientRect();  // style and layout now
      const t1 = performance.now();
      await frame();
      await frame();
      script.push(t1 - t0);
      total.push(performance.now() - t0);
    }
  }
  const stats = (xs) => { const s = [...xs].sort((a, b) => a - b); return { median: s[s.length >> 1], max: s[s.length - 1] }; };
  return { steps: script.length, script: stats(script), frames: stats(total), elements: document.querySelectorAll('#map *').length };
}, Number(args.passes || 3));
console.log(`${path.basename(args.page)}: ${result.steps} steps, ${result.elements} map elements; ` +
  `script, style and layout: median ${result.script.median.toFixed(1)} ms, slowest ${result.script.max.toFixed(1)} ms; ` +
  `to the second frame after: median ${result.frames.median.toFixed(1)} ms, slowest ${result.frames.max.toFixed(1)} ms`);
await browser.close();
