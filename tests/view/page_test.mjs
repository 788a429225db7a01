// The pages of hydran-view in a real browser (Debian's chromium, driven
// headless by playwright-core): the EPS example, the 1000-pipe grid's
// 24-hour EPS, a 3120-pipe grid panned and zoomed, a file of two data
// sets, a map file whose ids are scripts, one of long ids on nine screens
// from a 320 px phone to a 4K monitor, a touch screen (compare, pinch),
// the keyboard alone, and Net3 through hydran-convert when the shared
// networks are at hand. Each page must draw one element per pipe and
// junction, recolour and retell the time when the slider moves, show
// values on hover and plots on a click, find elements, give its table as
// CSV, run nothing that came from a file, and log no errors. Screenshots
// are saved for a person to look at.
//
//   node page_test.mjs --hydran EXE --view EXE --convert EXE --grid EXE
//                      --examples DIR --networks DIR --modules DIR
//                      --screenshots DIR
// Exits 77 (skipped) when chromium or the Node modules are missing.
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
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

// Runs a data file with the LINEPLOT files and draws them; returns the
// page's path and the run's folder.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hydran-page-'));
function runData(name, dataText) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, name + '.dat'), dataText);
  execFileSync(args.hydran, ['--lineplot', name + '.res', name + '.dat', name + '.rpt'], { cwd: dir, stdio: 'ignore' });
  return dir;
}
function view(dir, name, extra = []) {
  const started = process.hrtime.bigint();
  execFileSync(args.view, [name + '.res', ...extra], { cwd: dir, stdio: 'inherit' });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const file = path.join(dir, name + '.html');
  console.log(`     ${name}.html: ${(fs.statSync(file).size / 1e6).toFixed(2)} MB, hydran-view ${seconds.toFixed(2)} s`);
  return file;
}
const makePage = (name, dataText) => { const dir = runData(name, dataText); return view(dir, name); };

// The network of a geometry file's first data set (NAME.geo beside the
// results), read by its columns: pipes (number, nodes, pump field) and the
// junction numbers.
function readGeometry(dir, name) {
  const lines = fs.readFileSync(path.join(dir, name + '.geo'), 'utf8').split('\n');
  const count = Number(lines[0]);
  const pipes = lines.slice(1, 1 + count).map((l) => ({ number: Number(l.substr(2, 4)), a: Number(l.substr(8, 5)), b: Number(l.substr(14, 5)), pump: Number(l.substr(20, 11)) !== 0 }));
  const nodes = new Set();
  for (const p of pipes) { if (p.a) nodes.add(p.a); if (p.b) nodes.add(p.b); }
  for (const l of lines.slice(1 + count)) if (l.length === 15) nodes.add(Number(l.substr(0, 5)));
  return { pipes, junctions: [...nodes].sort((x, y) => x - y), fixed: pipes.filter((p) => p.a === 0 || p.b === 0), pumps: pipes.filter((p) => p.pump) };
}

const example = (name) => fs.readFileSync(path.join(args.examples, name + '.dat'), 'utf8');
// Pipe and junction counts of a data file's first control record (columns
// 6-10 and 11-15), as the person who wrote the data gave them.
const counts = (text) => [Number(text.substr(5, 5)), Number(text.substr(10, 5))];
const townEpsDir = runData('town_eps', example('town_eps'));
const townEps = view(townEpsDir, 'town_eps');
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

async function open(file, viewport = { width: 1400, height: 860 }) {
  const page = await browser.newPage({ viewport, acceptDownloads: true });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('blob:') && !r.url().startsWith('data:')) errors.push('request to ' + r.url()); });
  page.on('dialog', (d) => { errors.push('a dialog opened: ' + d.message()); d.dismiss(); });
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
const tipText = (page) => page.$eval('#tip', (t) => (getComputedStyle(t).display === 'none' ? '' : t.textContent));
async function hoverAt(page, x, y) {
  await page.mouse.move(x, y);
  await page.waitForTimeout(30);
  return tipText(page);
}
async function hover(page, selector, index) {
  const handles = await page.$$(selector);
  const [x, y] = await centre(handles[index]);
  return hoverAt(page, x, y);
}
// The screen point halfway along pipe i.
const pipeMiddle = (page, i) => page.$$eval('.pipe', (ps, i) => { const p = ps[i]; const l = p.getTotalLength(); const q = p.getPointAtLength(l / 2); const m = p.getScreenCTM(); return [q.x * m.a + m.e, q.y * m.d + m.f]; }, i);

async function checkPage(name, file, pipes, junctions, slideTo, units) {
  const { page, errors } = await open(file);
  check((await page.$$('.pipe')).length === pipes, `${name}: ${pipes} pipes drawn`);
  check((await page.$$('.junction')).length === junctions, `${name}: ${junctions} junctions drawn`);
  const legend = await page.textContent('#legend');
  check(units.every((u) => legend.includes(u)), `${name}: legend in ${units.join(', ')}`);
  // The colour scales are readable on the first screen, over the map.
  const key = await (await page.$('#mapkey')).boundingBox();
  const keyText = await page.textContent('#mapkey');
  check(key && key.y >= 0 && key.y + key.height <= 860 && units.slice(0, 2).every((u) => keyText.includes(u)), `${name}: colour key on the map in ${units.slice(0, 2).join(', ')}`);
  const time0 = await page.textContent('#time');
  const colours0 = await colours(page);
  await setSlider(page, slideTo);
  const time1 = await page.textContent('#time');
  check(time1 !== time0 && time1.includes(`solution ${slideTo + 1} `), `${name}: the slider changes the time shown (${time0} → ${time1})`);
  check((await colours(page)) !== colours0, `${name}: the slider recolours the map`);
  const jtip = await hover(page, '.junction', Math.floor(junctions / 2));
  check(/Junction/.test(jtip) && /grade/.test(jtip) && /pressure/.test(jtip), `${name}: hovering a junction shows its grade and pressure (${jtip})`);
  const [mx, my] = await pipeMiddle(page, Math.floor(pipes / 2));
  const ptip = await hoverAt(page, mx, my);
  check(/Pipe/.test(ptip) && /(velocity|closed)/.test(ptip), `${name}: hovering a pipe shows its values (${ptip})`);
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

// A click on a junction plots its pressure and grade; a click on a pipe its
// flow and velocity; a shift-click puts a second pipe in the same plots.
const junction = (await eps.$$('.junction'))[3];
const number = await junction.getAttribute('data-number');
await eps.mouse.click(...(await centre(junction)));
const selText = await eps.textContent('#selection');
check(selText.includes(`no. ${number}`) && selText.includes('Pressure') && selText.includes('Grade'), `town_eps: a click on junction ${number} plots its pressure and grade`);
await eps.mouse.click(...(await pipeMiddle(eps, 2)));
check((await eps.textContent('#selection')).includes('Flow') && (await eps.textContent('#selection')).includes('Velocity'), 'town_eps: a click on a pipe plots its flow and velocity');
await eps.keyboard.down('Shift');
await eps.mouse.click(...(await pipeMiddle(eps, 5)));
await eps.keyboard.up('Shift');
check((await eps.$$eval('#chart-selection .caption', (cs) => cs[0].querySelectorAll('.swatch').length)) === 2, 'town_eps: a shift-click adds a second pipe to the flow plot');
// Tank levels as depth or share of the run's range.
await eps.selectOption('#chart-tanks select', 'percent');
check((await eps.textContent('#chart-tanks')).includes('(%)'), 'town_eps: tank levels shown in percent of their range');

// Search by number: the element is selected and centred.
const geo = readGeometry(townEpsDir, 'town_eps');
const target = geo.junctions[geo.junctions.length - 1];
await eps.fill('#search', String(target));
check((await eps.textContent('#search-results')).includes(`no. ${target}`), `town_eps: the search lists junction ${target}`);
await eps.press('#search', 'Enter');
const selected = await eps.evaluate(() => window.hydranView.state.selection.map((e) => e.kind + e.i));
const jIndex = geo.junctions.indexOf(target);
check(selected.length === 1 && selected[0] === 'junction' + jIndex, `town_eps: Enter selects junction ${target} (${selected})`);
const [cx, cy] = await centre((await eps.$$('.junction'))[jIndex]);
const mapBox = await (await eps.$('#map')).boundingBox();
check(Math.abs(cx - (mapBox.x + mapBox.width / 2)) < 2 && Math.abs(cy - (mapBox.y + mapBox.height / 2)) < 2, 'town_eps: the found junction is in the middle of the map');

// The table at solution 10 as CSV: its grades are those of the results
// file's tenth block (read here from the file's columns), rounded as the
// table shows them (to half the last decimal shown).
await setSlider(eps, 9);
await eps.click('#tablebox summary');
await eps.fill('#table-text', '');
const [download] = await Promise.all([eps.waitForEvent('download'), eps.click('#table-csv')]);
const csv = fs.readFileSync(await download.path(), 'utf8').trim().split('\n').map((l) => l.split(','));
const res = fs.readFileSync(path.join(townEpsDir, 'town_eps.res'), 'utf8').split('\n');
const block = 1 + geo.pipes.length + geo.junctions.length + geo.fixed.length + geo.pumps.length;
const gradesInFile = geo.junctions.map((_, j) => Number(res[1 + 9 * block + 1 + geo.pipes.length + j].substr(0, 10)));
const gradeColumn = csv[0].findIndex((c) => c.startsWith('grade'));
const gradesInCsv = geo.junctions.map((n) => Number(csv.find((r) => r[1] === String(n))[gradeColumn]));
check(csv.length === geo.junctions.length + 1 && gradesInCsv.every((g, j) => Math.abs(g - gradesInFile[j]) <= 0.05 + 1e-9), `town_eps: the table's CSV holds the grades of solution 10 (${gradesInCsv.slice(0, 3)} vs ${gradesInFile.slice(0, 3)})`);
// At every time: the same rows for each solution after a time column, the
// tenth solution's at the time of the file's tenth block; no value with
// more decimals than the table shows.
await eps.selectOption('#table-times', 'all');
const [allDownload] = await Promise.all([eps.waitForEvent('download'), eps.click('#table-csv')]);
const allRows = fs.readFileSync(await allDownload.path(), 'utf8').trim().split('\n').map((l) => l.split(','));
const solutionCount = Number(await eps.$eval('#solution', (e) => e.max)) + 1;
const tenthTime = Number(res[1 + 9 * block].substr(0, 10));
const tenthRows = allRows.slice(1 + 9 * geo.junctions.length, 1 + 10 * geo.junctions.length);
const tenthGrades = geo.junctions.map((n) => Number(tenthRows.find((r) => r[2] === String(n))[gradeColumn + 1]));
check(allRows.length === 1 + solutionCount * geo.junctions.length && allRows[0][0] === 'time (h)' && tenthRows.every((r) => Number(r[0]) === tenthTime) &&
  tenthGrades.every((g, j) => Math.abs(g - gradesInFile[j]) <= 0.05 + 1e-9), `town_eps: the table's CSV at every time holds ${solutionCount} times of ${geo.junctions.length} rows, the tenth at ${tenthTime} h (${allRows.length - 1} rows)`);
check(allRows.slice(1).every((r) => r.every((f) => !/\.\d{4,}/.test(f))), 'town_eps: no value of the CSV has more decimals than shown');
await eps.selectOption('#table-times', 'shown');
// A plot's CSV: one clean header per series, values as shown.
const [lowDownload] = await Promise.all([eps.waitForEvent('download'), eps.click('#chart-minimum .downloads button')]);
const lowRows = fs.readFileSync(await lowDownload.path(), 'utf8').trim().split('\n').map((l) => l.split(','));
check(lowRows[0].join('|') === 'time (h)|lowest pressure (psig)' && lowRows.length === solutionCount + 1 && lowRows.slice(1).every((r) => /^-?\d+\.\d{2}$/.test(r[1])),
  `town_eps: the lowest pressure's CSV has clean headers and values to two decimals (${lowRows.slice(0, 3).join(' | ')})`);
// The page names the files it was drawn from.
const sources = await eps.textContent('#sources');
check(sources === 'Drawn from town_eps.res and town_eps.geo.', `town_eps: the page names the files it was drawn from (${sources})`);
await eps.$eval('#sources', (e) => e.scrollIntoView());
await eps.screenshot({ path: path.join(args.screenshots, 'town_eps_legend.png') });
// A filter: junctions below a pressure.
const pressureColumn = (page) => page.$$eval('#table tbody tr', (rs) => rs.map((r) => Number(r.cells[4].textContent.replace(/,/g, ''))));
const allPressures = await pressureColumn(eps);
const limit = [...allPressures].sort((a, b) => a - b)[Math.floor(allPressures.length / 2)];
await eps.selectOption('#table-column', { index: 4 });
await eps.fill('#table-value', String(limit));
const pressures = await pressureColumn(eps);
check(pressures.length > 0 && pressures.length < allPressures.length && pressures.every((p) => p <= limit + 0.005), `town_eps: the table's filter keeps the junctions below ${limit} psig (${pressures.length} of ${allPressures.length} rows)`);

// The picture of docs/hydran-view.md: mid-morning, a pipe's values shown.
await setSlider(eps, 10);
const at = await eps.$$eval('.pipe', (ps) => { const p = ps[7]; const q = p.getPointAtLength(p.getTotalLength() * 0.3); const m = p.getScreenCTM(); return [q.x * m.a + m.e, q.y * m.d + m.f]; });
await eps.mouse.move(at[0], at[1]);
await eps.waitForTimeout(50);
await eps.screenshot({ path: path.join(args.screenshots, 'town_eps_hover.png') });

// A phone: the map keeps the screen's width and most of its height, the
// page does not scroll sideways, and a junction's plots come into view.
{
  const { page, errors } = await open(townEps, { width: 390, height: 844 });
  const box = await (await page.$('#map')).boundingBox();
  check(box.width >= 350 && box.height >= 844 * 0.5, `phone: the map is ${Math.round(box.width)}×${Math.round(box.height)} px`);
  const key = await (await page.$('#mapkey')).boundingBox();
  check(key.y + key.height <= 844 && key.width < box.width / 2, `phone: the colour key is on the first screen and leaves the map free (${Math.round(key.width)} px wide)`);
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
  check(widths[0] <= widths[1], `phone: no sideways scrolling (${widths[0]} > ${widths[1]})`);
  await page.screenshot({ path: path.join(args.screenshots, 'phone.png') });
  await page.mouse.click(...(await centre((await page.$$('.junction'))[2])));
  await page.waitForTimeout(300);
  const sel = await (await page.$('#selection')).boundingBox();
  check(sel.y < 844 && sel.y + 40 > 0, `phone: the plots of the junction tapped are scrolled into view (at y ${Math.round(sel.y)})`);
  check(errors.length === 0, `phone: no console errors ${errors.join('; ')}`);
  await page.close();
}

// The desktop: the plots of a clicked junction are within the window.
{
  const { page } = await open(townEps, { width: 1400, height: 900 });
  await page.mouse.click(...(await centre((await page.$$('.junction'))[1])));
  await page.waitForTimeout(300);
  const sel = await (await page.$('#chart-selection svg')).boundingBox();
  check(sel.y + sel.height <= 900, `desktop: the junction's plot lies within the window (y ${Math.round(sel.y)}–${Math.round(sel.y + sel.height)})`);
  await page.close();
}

// ---------------------------------------------------------------------------
// Every screen from a 320 px phone to a 4K monitor, with ids far longer than
// a line (a map file of 60-character ids and no places): nothing runs off
// the side or hides another control, the colour key, the buttons and the
// note on the layout leave the network free, the text is large enough for the screen, and on a phone
// held sideways the header and the map fit the screen together. The page
// is used first (a junction and a pipe plotted, the search listing, the
// table open), so that what it then shows is measured too.
const longDir = path.join(work, 'long_ids');
fs.mkdirSync(longDir);
for (const f of ['town_eps.res', 'town_eps.geo']) fs.copyFileSync(path.join(townEpsDir, f), path.join(longDir, f));
{
  const long = (what, n) => `${what}-${'W'.repeat(60)}-${n}`;
  const rows = ['kind,number,id,x,y'];
  for (const n of geo.junctions) rows.push(`junction,${n},${long('JUNCTION', n)},,`);
  for (const p of geo.fixed) rows.push(`tank,${p.number},${long('TANK', p.number)},,`);
  for (const p of geo.pipes) rows.push(`${p.pump ? 'pump' : 'pipe'},${p.number},${long('PIPE', p.number)},,`);
  fs.writeFileSync(path.join(longDir, 'long.map.csv'), rows.join('\n') + '\n');
}
const longIds = view(longDir, 'town_eps', ['--coords', 'long.map.csv']);
const SCREENS = [
  // name, width, height, device pixel ratio, touch, smallest text (px)
  ['phone 320×568', 320, 568, 2, true, 10],
  ['phone 390×844', 390, 844, 3, true, 10],
  ['phone sideways 844×390', 844, 390, 3, true, 10],
  ['tablet 768×1024', 768, 1024, 2, true, 10],
  ['tablet 1024×768', 1024, 768, 2, true, 10],
  ['laptop 1366×768', 1366, 768, 1, false, 10],
  ['desktop 1920×1080', 1920, 1080, 1, false, 10],
  ['monitor 2560×1440 at 2×', 2560, 1440, 2, false, 10],
  ['4K monitor 3840×2160', 3840, 2160, 1, false, 15],
];
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
for (const [name, width, height, dpr, touch, smallest] of SCREENS) {
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: dpr, hasTouch: touch, isMobile: touch, acceptDownloads: true });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto('file://' + longIds);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
  // Nothing of the network lies under the colour key or the buttons.
  const covered = await page.evaluate(() => {
    const boxes = ['mapkey', 'zoom', 'layoutnote'].map((id) => document.getElementById(id).getBoundingClientRect()).filter((b) => b.height > 0);
    return [...document.querySelectorAll('.junction, .symbol')].filter((e) => {
      const b = e.getBoundingClientRect();
      const x = b.x + b.width / 2, y = b.y + b.height / 2;
      return boxes.some((k) => x >= k.left && x <= k.right && y >= k.top && y <= k.bottom);
    }).length;
  });
  const [key, zoom, mapBox, head] = await Promise.all(['#mapkey', '#zoom', '#map', 'header'].map(async (sel) => (await page.$(sel)).boundingBox()));
  // Used: a junction and a pipe in the plots, a search, the table.
  await page.evaluate(() => { const v = window.hydranView; v.select({ kind: 'junction', i: 2 }, false); v.select({ kind: 'pipe', i: 4 }, true); });
  await page.fill('#search', 'W');
  await page.click('#tablebox summary');
  await page.waitForTimeout(100);
  const layout = await page.evaluate(() => {
    const W = document.documentElement.clientWidth;
    const outside = [...document.querySelectorAll('body *')].filter((e) => {
      if (e.closest('svg') || e.closest('.tablewrap') || e.id === 'tip') return false;
      const b = e.getBoundingClientRect();
      return b.width > 0 && (b.left < -0.5 || b.right > W + 0.5);
    }).map((e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : ''));
    const texts = [...document.querySelectorAll('header label, #time, #mapkey, aside h2, .chart .caption, #table td, .bar-ticks span, #search-results button')]
      .filter((e) => e.getBoundingClientRect().width > 0).map((e) => parseFloat(getComputedStyle(e).fontSize));
    const plots = [...document.querySelectorAll('.chart svg')].map((e) => e.getBoundingClientRect().height);
    const ids = [...document.querySelectorAll('#table tbody td:first-child')].map((e) => e.getBoundingClientRect().width / parseFloat(getComputedStyle(e).fontSize));
    return {
      scroll: document.documentElement.scrollWidth - W, outside: [...new Set(outside)].slice(0, 5), smallestText: Math.min(...texts),
      tallestPlot: Math.max(...plots) / innerHeight, narrowestId: Math.min(...ids),
    };
  });
  check(layout.scroll <= 0 && layout.outside.length === 0, `${name}: nothing runs off the side (${layout.scroll} px of sideways scroll; ${layout.outside.join(' ') || 'no element'} outside)`);
  check(!overlap(key, zoom) && key.x >= mapBox.x && key.y >= mapBox.y && zoom.x + zoom.width <= mapBox.x + mapBox.width && covered === 0,
    `${name}: the colour key and the buttons lie apart, on the map, and they and the note over none of the network (${covered} nodes under them)`);
  check(layout.tallestPlot <= 0.7, `${name}: every plot fits the screen's height (the tallest ${Math.round(100 * layout.tallestPlot)} % of it)`);
  check(layout.narrowestId >= 5, `${name}: the table's long ids wrap in columns at least 5 characters wide (${layout.narrowestId.toFixed(1)} em)`);
  check(layout.smallestText >= smallest, `${name}: no text smaller than ${smallest} px (smallest ${layout.smallestText} px)`);
  if (touch) {
    const smallest = await page.$$eval('#zoom button, .chart-head button', (bs) => Math.min(...bs.filter((b) => b.offsetWidth).map((b) => Math.min(b.offsetWidth, b.offsetHeight))));
    check(smallest >= 28, `${name}: buttons large enough for a finger (the smallest ${smallest} px across)`);
  }
  if (height < width && width <= 900) check(head.height + mapBox.height <= height + 1, `${name}: the header and the map fit the screen (${Math.round(head.height)} + ${Math.round(mapBox.height)} px)`);
  check(errors.length === 0, `${name}: no page errors ${errors.join('; ')}`);
  await page.screenshot({ path: path.join(args.screenshots, `screen-${width}x${height}.png`) });
  await page.close();
}

// A touch screen has no shift key: the compare button makes a tap add the
// element to the plots, and two fingers pinch the map.
{
  const page = await browser.newPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  await page.goto('file://' + townEps);
  await page.waitForSelector('body[data-ready="1"]');
  const centres = () => page.$$eval('.junction', (cs) => cs.map((c) => { const b = c.getBoundingClientRect(); return [b.x + b.width / 2, b.y + b.height / 2]; }));
  const tapJunction = async (j) => (await page.$$('.junction'))[j].tap();
  await tapJunction(1);
  await page.tap('#add-mode');
  await tapJunction(4);
  await tapJunction(6);
  const series = await page.$$eval('#chart-selection .caption', (cs) => cs[0].querySelectorAll('.swatch').length);
  check(series === 3 && (await page.getAttribute('#add-mode', 'aria-pressed')) === 'true', `touch: with compare on, taps put three junctions in one plot (${series})`);
  await page.tap('#add-mode');
  await tapJunction(4);
  check((await page.$$eval('#chart-selection .caption', (cs) => cs[0].querySelectorAll('.swatch').length)) === 1, 'touch: with compare off, a tap chooses one junction again');
  const selected = await page.evaluate(() => JSON.stringify(window.hydranView.state.selection));
  // Two fingers 80 px apart around the map's middle spread to 240 px: the
  // map grows three times about the point between them.
  await page.evaluate(() => window.scrollTo(0, 0));
  const mapBox = await (await page.$('#map')).boundingBox();
  const [cx, cy] = [mapBox.x + mapBox.width / 2, mapBox.y + mapBox.height / 2];
  const at = await centres();
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, spread) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: spread === null ? [] : [{ x: cx - spread, y: cy, id: 1 }, { x: cx + spread, y: cy, id: 2 }] });
  await touch('touchStart', 40);
  for (let k = 1; k <= 8; ++k) await touch('touchMove', 40 + 10 * k);
  await touch('touchEnd', null);
  await page.waitForTimeout(300);
  const after = await centres();
  const off = at.map(([x, y], j) => Math.hypot(after[j][0] - (cx + 3 * (x - cx)), after[j][1] - (cy + 3 * (y - cy))));
  check(Math.max(...off) < 3, `touch: a pinch from 80 to 240 px zooms three times about the fingers (junctions off by up to ${Math.max(...off).toFixed(1)} px)`);
  check((await page.evaluate(() => JSON.stringify(window.hydranView.state.selection))) === selected, 'touch: a pinch selects nothing');
  await page.close();
}

// The keyboard alone: Tab reaches the controls and the map, each showing
// its focus; on the map the arrows pan, + zooms, 0 shows the whole
// network again; a table row is chosen with Enter.
{
  const { page, errors } = await open(townEps);
  const reached = [];
  const unoutlined = [];
  for (let k = 0; k < 30; ++k) {
    await page.keyboard.press('Tab');
    const f = await page.evaluate(() => { const e = document.activeElement; const st = getComputedStyle(e); return { id: e.id, outline: st.outlineStyle !== 'none' && parseFloat(st.outlineWidth) >= 2 }; });
    reached.push(f.id);
    if (!f.outline) unoutlined.push(f.id);
    if (f.id === 'search') break;
  }
  const wanted = ['pipe-mode', 'play', 'solution', 'map', 'zoom-in', 'zoom-fit', 'map-png', 'search'];
  check(wanted.every((id) => reached.includes(id)) && unoutlined.length === 0, `keyboard: Tab reaches ${wanted.join(', ')}, each with a visible outline (${reached.join(' ')}; without: ${unoutlined.join(' ')})`);
  const centres = () => page.$$eval('.junction', (cs) => cs.map((c) => [Number(c.getAttribute('cx')), Number(c.getAttribute('cy'))]));
  const mapBox = await (await page.$('#map')).boundingBox();
  const [mx, my] = [mapBox.width / 2, mapBox.height / 2];
  const start = await centres();
  await page.focus('#map');
  await page.keyboard.press('+');
  await page.waitForTimeout(100);
  const zoomed = await centres();
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(100);
  const panned = await centres();
  await page.keyboard.press('0');
  await page.waitForTimeout(100);
  const again = await centres();
  const step = 0.15 * Math.min(mapBox.width, mapBox.height);
  const worst = (xs, f) => Math.max(...xs.map((p, j) => { const q = f(start[j], j); return Math.hypot(p[0] - q[0], p[1] - q[1]); }));
  check(worst(zoomed, ([x, y]) => [mx + 1.4 * (x - mx), my + 1.4 * (y - my)]) < 0.3, 'keyboard: + zooms the map 1.4 times about its middle');
  check(worst(panned, (_, j) => [zoomed[j][0] + step, zoomed[j][1]]) < 0.3, 'keyboard: the left arrow shows more of the left (the network moves right)');
  check(worst(again, (p) => p) < 0.3, 'keyboard: 0 shows the whole network as at the start');
  await page.click('#tablebox summary');
  await page.focus('#table tbody tr:nth-child(3)');
  await page.keyboard.press('Enter');
  const number = await page.$eval('#table tbody tr:nth-child(3) td:nth-child(2)', (td) => td.textContent);
  check((await page.textContent('#selection-title')).includes(`no. ${number}`), `keyboard: Enter on a table row chooses junction ${number}`);
  check(errors.length === 0, `keyboard: no console errors ${errors.join('; ')}`);
  await page.close();
}

await checkPage('grid', grid, 970, 506, 20, ['ft/s', 'psig', 'GPM']);

// Zoomed far out, as a network of thousands of junctions is shown whole,
// the junctions shrink to dots with thin outlines, so the pipes between
// them stay visible; zoomed back they are full size again.
{
  const { page, errors } = await open(grid);
  const radius = () => page.$eval('.junction', (c) => Number(c.getAttribute('r')));
  const full = await radius();
  for (let k = 0; k < 5; ++k) await page.click('#zoom-out');
  await page.waitForTimeout(200);
  const far = await radius();
  const outline = await page.$eval('.junction:not(.negative)', (c) => parseFloat(getComputedStyle(c).strokeWidth));
  check(far < full && far < 2.5 && outline < 0.5, `grid zoomed out: junctions of radius ${far} (${full} at the start), outlines ${outline} px`);
  await page.click('#zoom-fit');
  await page.waitForTimeout(200);
  check(await radius() === full, 'grid: the whole network again at its first junction size');
  check(errors.length === 0, `grid zoomed out: no console errors ${errors.join('; ')}`);
  await page.close();
}

// A network of thousands of elements is moved as a picture while the
// mouse pans or the wheel zooms (placing them all anew takes too long for
// every frame), and placed anew where the picture showed it once the
// gesture ends: a junction is then under the pointer where it was seen,
// and its tooltip is its own.
{
  const bigData = path.join(work, 'big.dat');
  execFileSync(args.grid, [bigData, '40', '40']);
  const { page, errors } = await open(makePage('big', fs.readFileSync(bigData, 'utf8')));
  const j = 820;
  const junction = async () => page.$eval(`.junction[data-j="${j}"]`, (c) => { const b = c.getBoundingClientRect(); return { at: [b.x + b.width / 2, b.y + b.height / 2], cx: c.getAttribute('cx'), cy: c.getAttribute('cy') }; });
  const mapBox = await (await page.$('#map')).boundingBox();
  const [mx, my] = [mapBox.x + mapBox.width / 2, mapBox.y + mapBox.height / 2];
  const start = await junction();
  await page.mouse.move(mx, my);
  await page.mouse.down();
  for (let k = 1; k <= 6; ++k) await page.mouse.move(mx + 10 * k, my + 7 * k);
  await page.waitForTimeout(100);
  const during = await junction();
  await page.mouse.up();
  await page.waitForTimeout(400);
  const after = await junction();
  const near = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]) < 1;
  check(during.cx === start.cx && near(during.at, [start.at[0] + 60, start.at[1] + 42]), `big: while dragged the map moves as a picture (junction at ${during.at.map(Math.round)})`);
  check(after.cx !== start.cx && near(after.at, [start.at[0] + 60, start.at[1] + 42]) && (await page.$eval('#map', (m) => m.style.transform)) === '', 'big: after the drag it is placed where the picture showed it');
  // Two wheel steps of 100 about a point: the map grows exp(0.3) times
  // about that point.
  const [wx, wy] = [mx - 80, my + 50];
  await page.mouse.move(wx, wy);
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(0, -100);
  await page.waitForTimeout(500);
  const zoomed = await junction();
  const f = Math.exp(0.3);
  check(near(zoomed.at, [wx + f * (after.at[0] - wx), wy + f * (after.at[1] - wy)]) && zoomed.cx !== after.cx, `big: the wheel zooms about the pointer, and the map is then placed anew (junction at ${zoomed.at.map(Math.round)})`);
  const number = await page.$eval(`.junction[data-j="${j}"]`, (c) => c.getAttribute('data-number'));
  const tip = await hoverAt(page, ...zoomed.at);
  check(tip.startsWith(`Junction no. ${number}`), `big: the junction under the pointer is the one named (${tip.slice(0, 40)})`);
  check(errors.length === 0, `big: no console errors ${errors.join('; ')}`);
  await page.close();
}

const { page: sets, errors: setErrors } = await open(twoSets);
check((await sets.$$('#dataset option')).length === 2, 'two_sets: a selector with both data sets');
await sets.selectOption('#dataset', '1');
const [siPipes] = counts(example('si_dw'));
check((await sets.$$('.pipe')).length === siPipes, `two_sets: the second data set draws its ${siPipes} pipes`);
const siLegend = await sets.textContent('#legend');
check(siLegend.includes('m/s') && siLegend.includes('kg/cm²') && siLegend.includes('CMD'), 'two_sets: the SI data set has SI units');
await sets.selectOption('#press-unit', { label: 'kPa' });
check((await sets.textContent('#legend')).includes('kPa'), 'two_sets: SI pressures also in kPa');
check(setErrors.length === 0, `two_sets: no console errors ${setErrors.join('; ')}`);
await sets.screenshot({ path: path.join(args.screenshots, 'two_sets_si.png') });

// A regular run of two simulations: load cases side by side, not a line.
{
  const { page, errors } = await open(makePage('two_zone', example('two_zone')));
  const marks = await page.$$eval('#chart-minimum .chart svg', (s) => [s[0].querySelectorAll('circle').length, s[0].querySelectorAll('path').length]);
  check(marks[0] === 2 && marks[1] === 0, `two_zone: the simulations are shown as categories, not joined by a line (${marks})`);
  check(errors.length === 0, `two_zone: no console errors ${errors.join('; ')}`);
  await page.close();
}

// ---------------------------------------------------------------------------
// Text from the files runs as nothing. A map file for the town network
// whose every id is a script in another disguise; hover every element,
// click every one (each opens its plots), search, open the table: the page
// must neither run them nor grow any element from them.

const PAYLOADS = [
  '<img/src/onerror=document.title=/X/.source;window.pwned=1>',
  '"><svg/onload=window.pwned=2>',
  "'><script>window.pwned=3</script>",
  '</script><script>window.pwned=4</script>',
  '<iframe srcdoc="<script>parent.pwned=5</script>">',
  '=HYPERLINK("http://example.invalid")',
  '&lt;b&gt;amp&amp;',
];
{
  const dir = townEpsDir;
  const q = (s) => (/[",]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s);
  let k = 0;
  const id = () => PAYLOADS[k++ % PAYLOADS.length] + k;
  const rows = ['kind,number,id,x,y'];
  geo.junctions.forEach((n, j) => rows.push(`junction,${n},${q(id())},${(j % 4) * 100},${Math.floor(j / 4) * 100}`));
  for (const p of geo.fixed) rows.push(`tank,${p.number},${q(id())},,`);
  for (const p of geo.pipes) rows.push(`${p.pump ? 'pump' : 'pipe'},${p.number},${q(id())},,`);
  fs.writeFileSync(path.join(dir, 'evil.map.csv'), rows.join('\n') + '\n');
  const file = view(dir, 'town_eps', ['--coords', 'evil.map.csv', '-o', 'evil.html']).replace('town_eps.html', 'evil.html');
  const { page, errors } = await open(file);
  const title0 = await page.title();
  const tips = [];
  let withoutPlot = 0;
  const visit = async (x, y) => {
    tips.push(await hoverAt(page, x, y));
    await page.mouse.click(x, y);
    if ((await page.$$('#chart-selection .chartbox svg')).length === 0) withoutPlot += 1;
  };
  for (const sel of ['.junction', '.symbol', '.pump']) for (const handle of await page.$$(sel)) await visit(...(await centre(handle)));
  for (let i = 0; i < geo.pipes.length; ++i) await visit(...(await pipeMiddle(page, i)));
  await page.fill('#search', '<');
  await page.click('#tablebox summary');
  await page.selectOption('#labels', 'ids');
  for (let z = 0; z < 4; ++z) await page.click('#zoom-in');
  await page.selectOption('#table-kind', 'pipes');
  await page.waitForTimeout(100);
  check(tips.filter((t) => PAYLOADS.some((p) => t.includes(p.slice(0, 12)))).length === tips.length, `injection: every tooltip shows its id as text (${tips.length} elements${tips.length ? '; ' + tips[0] : ''})`);
  const found = await page.evaluate(() => ({
    pwned: window.pwned,
    title: document.title,
    foreign: document.querySelectorAll('img, iframe, object, embed').length + document.querySelectorAll('script').length - 2 +
      [...document.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length,
  }));
  check(found.pwned === undefined && found.title === title0 && found.foreign === 0, `injection: nothing ran or was built from the ids (${JSON.stringify(found)})`);
  check(withoutPlot === 0, `injection: a click on each element opened its plots (${withoutPlot} without)`);
  const [csvDownload] = await Promise.all([page.waitForEvent('download'), page.click('#table-csv')]);
  const csvText = fs.readFileSync(await csvDownload.path(), 'utf8');
  check(!/(^|,)=HYPERLINK/m.test(csvText) && csvText.includes("'=HYPERLINK"), 'injection: an id that looks like a formula reaches the CSV as text');
  check(errors.length === 0, `injection: no console errors ${errors.join('; ')}`);
  await page.screenshot({ path: path.join(args.screenshots, 'injection.png') });
  await page.close();
}

// ---------------------------------------------------------------------------
// Net3 through hydran-convert, with its map file (only where the shared
// networks are at hand; nothing of them is kept).
const net3 = args.networks ? path.join(args.networks, 'Net3.inp') : '';
if (!net3 || !fs.existsSync(net3) || !args.convert) {
  console.log('skip Net3: the shared networks are not at hand');
} else {
  const dir = path.join(work, 'net3');
  fs.mkdirSync(dir);
  const conv = spawnSync(args.convert, ['--eps', '--approximate', net3, path.join(dir, 'net3.dat')], { cwd: dir });
  check(conv.status === 0, `net3: converted (${String(conv.stderr).trim().slice(0, 200)})`);
  execFileSync(args.hydran, ['--lineplot', 'net3.res', 'net3.dat', 'net3.rpt'], { cwd: dir, stdio: 'ignore' });
  const file = view(dir, 'net3', ['--coords', 'net3.map.csv']);
  const { page, errors } = await open(file);
  const tips = [];
  for (const handle of await page.$$('.symbol')) tips.push(await hoverAt(page, ...(await centre(handle))));
  check(tips.some((t) => /^Tank 3 \(/.test(t)), `net3: the tank of INP id 3 is named so (${tips.map((t) => t.split('(')[0]).join('; ')})`);
  check(tips.some((t) => /^Reservoir Lake \(/.test(t)), 'net3: the lake is named by its id');
  check((await page.$$('.symbol.kind-2')).length === 3, 'net3: one symbol for each of the three tanks');
  // The junctions the converter added (a tank's own among them) hold the
  // water depth of a tank, not a customer's pressure.
  const summary = await page.textContent('#summary');
  check(/ at Junction /.test(summary) && !/Tank|added/.test(summary), `net3: the lowest pressure is at one of the network's own junctions (${summary})`);
  const sources = await page.textContent('#sources');
  check(sources.includes('net3.res') && sources.includes('net3.map.csv'), `net3: the page names the files it was drawn from (${sources})`);
  await page.mouse.move(5, 5);
  await page.screenshot({ path: path.join(args.screenshots, 'net3.png') });
  check(errors.length === 0, `net3: no console errors ${errors.join('; ')}`);
  await page.close();
}

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
