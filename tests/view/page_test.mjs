// The pages of hydran-view in a real browser (Debian's chromium, driven
// headless by playwright-core): the EPS example, the 1000-pipe grid's
// 24-hour EPS and a file of two data sets. Each page must draw one element
// per pipe and junction, recolour and retell the time when the slider
// moves, show values on hover, and log no errors. Screenshots are saved
// for a person to look at.
//
//   node page_test.mjs --hydran EXE --view EXE --grid EXE --examples DIR
//                      --modules DIR --screenshots DIR
// Exits 77 (skipped) when chromium or the Node modules are missing.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromiumPath)) {
  console.log(`skipped: no chromium at ${chromiumPath} (apt-get install chromium)`);
  process.exit(77);
}
let chromium;
try {
  chromium = createRequire(path.join(args.modules, 'x.js'))('playwright-core').chromium;
} catch (e) {
  console.log(`skipped: playwright-core is not installed in ${args.modules} (cd tests/node && npm ci)`);
  process.exit(77);
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}

// Runs a data file with the LINEPLOT files and draws them; returns the page.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hydran-page-'));
function makePage(name, dataText) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, name + '.dat'), dataText);
  execFileSync(args.hydran, ['--lineplot', name + '.res', name + '.dat', name + '.rpt'], { cwd: dir, stdio: 'ignore' });
  const started = process.hrtime.bigint();
  execFileSync(args.view, [name + '.res'], { cwd: dir, stdio: 'inherit' });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const file = path.join(dir, name + '.html');
  console.log(`     ${name}.html: ${(fs.statSync(file).size / 1e6).toFixed(2)} MB, hydran-view ${seconds.toFixed(2)} s`);
  return file;
}

const example = (name) => fs.readFileSync(path.join(args.examples, name + '.dat'), 'utf8');
// Pipe and junction counts of a data file's first control record (columns
// 6-10 and 11-15), as the person who wrote the data gave them.
const counts = (text) => [Number(text.substr(5, 5)), Number(text.substr(10, 5))];
const townEps = makePage('town_eps', example('town_eps'));
const gridData = path.join(work, 'grid.dat');
execFileSync(args.grid, [gridData, '22', '23', 'eps']);
const grid = makePage('grid', fs.readFileSync(gridData, 'utf8'));
// Two data sets: the regular town run (its last record, the simulation
// record of code -2, becomes code -1), then the SI network.
const town = example('town').replace(/-2\.0000([^\n]*)\n?$/, '-1.0000$1\n');
check(town !== example('town'), 'two_sets: the town run is followed by a second data set');
const twoSets = makePage('two_sets', town + example('si_dw'));
check(fs.statSync(grid).size < 5e6, 'the 1000-pipe 24-hour page is under 5 MB');

fs.mkdirSync(args.screenshots, { recursive: true });
const browser = await chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox'] });

async function open(file) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 860 } });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!r.url().startsWith('file:')) errors.push('request to ' + r.url()); });
  await page.goto('file://' + file);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
  return { page, errors };
}

const colours = (page) => page.$$eval('.pipe, .junction', (els) => els.map((e) => e.getAttribute('stroke') + e.getAttribute('fill') + e.getAttribute('stroke-width')).join('|'));
const setSlider = (page, value) => page.$eval('#solution', (e, v) => { e.value = v; e.dispatchEvent(new Event('input')); }, value);
async function centre(handle) {
  const b = await handle.boundingBox();
  return [b.x + b.width / 2, b.y + b.height / 2];
}
async function hover(page, selector, index) {
  const handles = await page.$$(selector);
  const [x, y] = await centre(handles[index]);
  await page.mouse.move(x, y);
  await page.waitForTimeout(50);
  return page.$eval('#tip', (t) => (getComputedStyle(t).display === 'none' ? '' : t.textContent));
}

async function checkPage(name, file, pipes, junctions, slideTo, units) {
  const { page, errors } = await open(file);
  check((await page.$$('.pipe')).length === pipes, `${name}: ${pipes} pipes drawn`);
  check((await page.$$('.junction')).length === junctions, `${name}: ${junctions} junctions drawn`);
  const legend = await page.textContent('#legend');
  check(units.every((u) => legend.includes(u)), `${name}: legend in ${units.join(', ')}`);
  const time0 = await page.textContent('#time');
  const colours0 = await colours(page);
  await setSlider(page, slideTo);
  const time1 = await page.textContent('#time');
  check(time1 !== time0 && time1.includes(`solution ${slideTo + 1} `), `${name}: the slider changes the time shown (${time0} → ${time1})`);
  check((await colours(page)) !== colours0, `${name}: the slider recolours the map`);
  const jtip = await hover(page, '.junction', Math.floor(junctions / 2));
  check(/Junction \d+/.test(jtip) && /grade/.test(jtip) && /pressure/.test(jtip), `${name}: hovering a junction shows its grade and pressure (${jtip})`);
  const pipeIndex = Math.floor(pipes / 2);
  const pipe = (await page.$$('.pipe'))[pipeIndex];
  const mid = await pipe.evaluate((p) => { const l = p.getTotalLength(); const q = p.getPointAtLength(l / 2); const m = p.getScreenCTM(); return [q.x * m.a + m.e, q.y * m.d + m.f]; });
  await page.mouse.move(mid[0], mid[1]);
  await page.waitForTimeout(50);
  const ptip = await page.$eval('#tip', (t) => t.textContent);
  check(/Pipe \d+/.test(ptip) && /(velocity|closed)/.test(ptip), `${name}: hovering a pipe shows its values (${ptip})`);
  await page.mouse.move(5, 5);
  await page.screenshot({ path: path.join(args.screenshots, name + '.png') });
  check(errors.length === 0, `${name}: no console errors ${errors.join('; ')}`);
  return page;
}

const eps = await checkPage('town_eps', townEps, ...counts(example('town_eps')), 14, ['ft/s', 'psig', 'GPM']);
// Play runs through the solutions on its own.
await setSlider(eps, 0);
await eps.click('#play');
await eps.waitForTimeout(1500);
const played = Number(await eps.$eval('body', (b) => b.dataset.solution));
check(played >= 2, `town_eps: play advances the solutions (to ${played})`);
await eps.click('#play');
// A click on a junction plots its grade.
const junction = (await eps.$$('.junction'))[3];
const number = await junction.getAttribute('data-number');
const [jx, jy] = await centre(junction);
await eps.mouse.click(jx, jy);
check((await eps.textContent('#chart-junction')).includes(`Grade at junction ${number}`), `town_eps: a click on junction ${number} plots its grade`);
// The picture of docs/hydran-view.md: mid-morning, a pipe's values shown.
await setSlider(eps, 10);
const shown = (await eps.$$('.pipe'))[7];
const at = await shown.evaluate((p) => { const q = p.getPointAtLength(p.getTotalLength() * 0.3); const m = p.getScreenCTM(); return [q.x * m.a + m.e, q.y * m.d + m.f]; });
await eps.mouse.move(at[0], at[1]);
await eps.waitForTimeout(50);
await eps.screenshot({ path: path.join(args.screenshots, 'town_eps_hover.png') });

await checkPage('grid', grid, 970, 506, 20, ['ft/s', 'psig', 'GPM']);

const { page: sets, errors: setErrors } = await open(twoSets);
check((await sets.$$('#dataset option')).length === 2, 'two_sets: a selector with both data sets');
await sets.selectOption('#dataset', '1');
const [siPipes] = counts(example('si_dw'));
check((await sets.$$('.pipe')).length === siPipes, `two_sets: the second data set draws its ${siPipes} pipes`);
const siLegend = await sets.textContent('#legend');
check(siLegend.includes('m/s') && siLegend.includes('kg/cm²') && siLegend.includes('CMD'), 'two_sets: the SI data set has SI units');
check(setErrors.length === 0, `two_sets: no console errors ${setErrors.join('; ')}`);
await sets.screenshot({ path: path.join(args.screenshots, 'two_sets_si.png') });

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
