// The page's elements. Every text that comes from the input files (ids
// from the map file, the file name) reaches the page through text nodes:
// the h() and svg() builders put strings in as text, and no markup is ever
// built from strings. Files are passed between engineers; a network must
// not be able to run code in the page.

export const SVGNS = 'http://www.w3.org/2000/svg';
// The elements of page.html by their ids, which only page.html defines;
// an id that it lacks is a fault of the page, said at once.
export function $(id) {
  const e = document.getElementById(id);
  if (!e) throw new Error(`the page has no element #${id}`);
  return e;
}

// An HTML element; strings and numbers among the children become text.
export function h(tag, attrs, ...children) {
  const e = document.createElement(tag);
  setAttrs(e, attrs);
  append(e, children);
  return e;
}
// An SVG element, the same way.
export function svg(tag, attrs, ...children) {
  const e = document.createElementNS(SVGNS, tag);
  setAttrs(e, attrs);
  append(e, children);
  return e;
}
function setAttrs(e, attrs) {
  if (!attrs) return;
  for (const k in attrs) {
    const v = attrs[k];
    if (v === null || v === undefined || v === false) continue;
    if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v);
  }
}
function append(e, children) {
  for (const c of children.flat(Infinity)) {
    if (c === null || c === undefined || c === false) continue;
    e.appendChild(c instanceof Node ? c : document.createTextNode(String(c)));
  }
}
export const clear = (e) => { while (e.firstChild) e.removeChild(e.firstChild); return e; };
