// The start the page benchmarks share: their arguments (--page PAGE.html
// --modules NODE_MODULES, and any further --name value) and headless
// chromium through playwright-core from the given node_modules.
import { createRequire } from 'node:module';
import path from 'node:path';

export function benchArguments() {
  const args = {};
  for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  return args;
}

export async function launchBrowser(args) {
  const { chromium } = createRequire(path.join(path.resolve(args.modules), 'x.js'))('playwright-core');
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox'] });
}

// A page of 1400×860 with the benchmark's page opened and ready.
export async function openPage(browser, args, timeout = 60000) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  await page.goto('file://' + path.resolve(args.page));
  await page.waitForSelector('body[data-ready="1"]', { timeout });
  return page;
}
