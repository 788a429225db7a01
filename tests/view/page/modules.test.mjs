// The page's modules join into one script: every module listed once in
// order.txt, imports that name what their module exports, no name declared
// by two modules (they share one scope once joined), every element id that
// a module looks up present in page.html, and the joined script of the
// build a valid script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.join(here, '..', '..', '..', 'view', 'page');
const read = (name) => fs.readFileSync(path.join(pageDir, name), 'utf8');
const order = read('order.txt').split('\n').filter((l) => /^[a-z]/.test(l));
const modules = Object.fromEntries(order.map((m) => [m, read(m + '.js')]));

function topLevelNames(text) {
  const names = [];
  for (const [, kind, rest] of text.matchAll(/^(?:export )?(function|const|let) ([^\n]*)/gm)) {
    names.push(rest.match(/^[\w$]+/)[0]);
    if (kind === 'let') for (const [, n] of rest.split('//')[0].matchAll(/,\s*([\w$]+)\s*=/g)) names.push(n);
  }
  return names;
}
const exportsOf = (text) => topLevelNames(text.split('\n').filter((l) => l.startsWith('export ')).join('\n'));

test('every module of the folder is joined, once', () => {
  const files = fs.readdirSync(pageDir).filter((f) => f.endsWith('.js')).map((f) => f.slice(0, -3)).sort();
  assert.deepEqual([...order].sort(), files);
  assert.equal(new Set(order).size, order.length);
  assert.equal(order[order.length - 1], 'main', 'main starts the page, after every other module');
});

test('imports are single lines naming exports of a listed module', () => {
  for (const [m, text] of Object.entries(modules)) {
    assert.doesNotMatch(text, /^export default/m, `${m}.js: a default export has no name in the joined script`);
    for (const line of text.split('\n').filter((l) => l.startsWith('import'))) {
      const parts = line.match(/^import \{ ([\w$, ]+) \} from '\.\/(\w+)\.js';$/);
      assert.ok(parts, `${m}.js: an import the join cannot drop: ${line}`);
      const [, names, from] = parts;
      assert.ok(from in modules, `${m}.js imports ${from}.js, which order.txt does not list`);
      const exported = exportsOf(modules[from]);
      for (const n of names.split(',').map((s) => s.trim())) assert.ok(exported.includes(n), `${m}.js imports ${n}, which ${from}.js does not export`);
    }
  }
});

test('no two modules declare the same name', () => {
  const owner = new Map();
  for (const [m, text] of Object.entries(modules)) {
    for (const n of topLevelNames(text)) {
      assert.ok(!owner.has(n), `${n} is declared by ${owner.get(n)}.js and ${m}.js`);
      owner.set(n, m);
    }
  }
});

test('every element id the script looks up is in page.html', () => {
  const template = read('page.html');
  const ids = new Set([...template.matchAll(/\sid="([^"]+)"/g)].map((x) => x[1]));
  const wanted = new Set();
  for (const text of Object.values(modules)) {
    for (const [, id] of text.matchAll(/\$\('([^']+)'\)/g)) wanted.add(id);
    for (const [, sel] of text.matchAll(/querySelectorAll?\('([^']+)'\)/g)) for (const [, id] of sel.matchAll(/#([\w-]+)/g)) wanted.add(id);
  }
  assert.ok(wanted.size > 30);
  const missing = [...wanted].filter((id) => !ids.has(id));
  assert.deepEqual(missing, []);
});

test('the joined script of the build is one valid script', { skip: !process.env.HYDRAN_PAGE_SCRIPT && 'HYDRAN_PAGE_SCRIPT names no joined script' }, () => {
  const script = fs.readFileSync(process.env.HYDRAN_PAGE_SCRIPT, 'utf8');
  assert.doesNotThrow(() => new vm.Script(script));
  assert.doesNotMatch(script, /^\s*(import|export)\s/m);
  for (const m of order) assert.ok(script.includes(`// ${m}.js\n`), `${m}.js is in the joined script`);
});
