// Conversion between ADF documents and the editor's ProseMirror documents.
//
// Every ADF node the editor can edit becomes an editor node; everything else
// (panels, media, emoji, inline cards, unknown types) becomes an atom that
// holds its ADF unchanged. What the editor does not model of an editable node
// (attributes it does not know, an empty or absent "content", other members)
// rides along in the node's `adf` attribute, so that a document read back
// without edits equals the one that was set, member for member.

// ADF node type -> editor node type, for the nodes the editor edits.
const NODE_TO_EDITOR = {
  paragraph: 'paragraph',
  heading: 'heading',
  blockquote: 'blockquote',
  bulletList: 'bulletList',
  orderedList: 'orderedList',
  listItem: 'listItem',
  codeBlock: 'codeBlock',
  rule: 'horizontalRule',
  hardBreak: 'hardBreak',
  mention: 'mention',
  table: 'table',
  tableRow: 'tableRow',
  tableHeader: 'tableHeader',
  tableCell: 'tableCell',
};
const NODE_FROM_EDITOR = Object.fromEntries(Object.entries(NODE_TO_EDITOR).map(([a, e]) => [e, a]));

// Nodes whose children are inline: an unknown child there is an inline atom.
const INLINE_PARENTS = new Set(['paragraph', 'heading', 'codeBlock']);
// Leaves: they never carry "content" of their own.
const LEAVES = new Set(['rule', 'hardBreak', 'mention']);

// Editable attributes: editor name, ADF name and the editor default. An
// attribute absent from the original and at its default stays absent.
const EDITABLE_ATTRS = {
  heading: [['level', 'level', undefined]],
  codeBlock: [['language', 'language', null]],
  orderedList: [['start', 'order', 1]],
  mention: [['id', 'id', null], ['text', 'text', null]],
  tableCell: [['colspan', 'colspan', 1], ['rowspan', 'rowspan', 1], ['colwidth', 'colwidth', null], ['background', 'background', null]],
  tableHeader: [['colspan', 'colspan', 1], ['rowspan', 'rowspan', 1], ['colwidth', 'colwidth', null], ['background', 'background', null]],
};

// ADF mark type -> editor mark type, with the attributes the editor edits.
const MARK_TO_EDITOR = {
  strong: 'bold',
  em: 'italic',
  code: 'code',
  strike: 'strike',
  underline: 'underline',
  link: 'link',
  textColor: 'textColor',
  subsup: 'subsup',
};
const MARK_FROM_EDITOR = Object.fromEntries(Object.entries(MARK_TO_EDITOR).map(([a, e]) => [e, a]));
const MARK_ATTRS = {
  link: [['href', 'href', null], ['title', 'title', null]],
  textColor: [['color', 'color', null]],
  subsup: [['type', 'type', null]],
};

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const clone = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

function deepEqual(a, b) {
  if (a === b) return true;
  if (typeof a !== typeof b || a === null || b === null || typeof a !== 'object') return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && deepEqual(a[k], b[k]));
}

// Members of an ADF node other than the ones listed.
function extras(node, known) {
  const out = {};
  let any = false;
  for (const key of Object.keys(node)) {
    if (!known.includes(key)) {
      out[key] = clone(node[key]);
      any = true;
    }
  }
  return any ? out : undefined;
}

// ---------------------------------------------------------------- ADF -> editor

let textSerial = 0;

function atom(node, inline) {
  return { type: inline ? 'adfInline' : 'adfBlock', attrs: { adf: clone(node) } };
}

function markToEditor(mark) {
  if (!isObject(mark) || typeof mark.type !== 'string') return { type: 'adfMark', attrs: { adf: clone(mark) } };
  const type = MARK_TO_EDITOR[mark.type];
  if (!type) return { type: 'adfMark', attrs: { adf: clone(mark) } };
  const attrs = {};
  const source = isObject(mark.attrs) ? mark.attrs : {};
  for (const [name, adfName, def] of MARK_ATTRS[mark.type] || []) {
    attrs[name] = Object.prototype.hasOwnProperty.call(source, adfName) ? source[adfName] : def;
  }
  // The mark as written, when it holds more than its type.
  if (Object.keys(mark).length > 1) attrs.adf = clone(mark);
  return { type, attrs };
}

// The order the editor keeps the marks of a text in: its schema's mark order.
let MARK_RANK = [];
export function setMarkOrder(editorMarkNames) {
  MARK_RANK = editorMarkNames.slice();
}
function canonicalOrder(marks) {
  const rank = (m) => {
    const r = MARK_RANK.indexOf((isObject(m) && MARK_TO_EDITOR[m.type]) || 'adfMark');
    return r < 0 ? MARK_RANK.length : r;
  };
  return marks.map((m, i) => [rank(m), i]).sort((a, b) => a[0] - b[0] || a[1] - b[1]).map(([, i]) => marks[i]);
}

function textToEditor(node, previous) {
  if (typeof node.text !== 'string' || node.text.length === 0) return null; // kept as an atom
  const marks = Array.isArray(node.marks) ? node.marks : null;
  if (node.marks !== undefined && !marks) return null;
  const editorMarks = (marks || []).map(markToEditor);
  const meta = {};
  const x = extras(node, ['type', 'text', 'marks']);
  if (x) meta.x = x;
  if (marks && marks.length === 0) meta.e = true;
  const types = (marks || []).map((m) => (isObject(m) ? m.type : undefined));
  if (marks && !deepEqual(canonicalOrder(marks), marks)) meta.o = types;
  // The editor joins neighbouring texts with equal marks; a text that follows
  // one with the same marks is told apart so that both survive.
  const follows = previous && previous.type === 'text' && deepEqual(previous.marks || [], node.marks || []);
  if (follows || Object.keys(meta).length) {
    meta.k = ++textSerial;
    editorMarks.push({ type: 'adfText', attrs: { adf: meta } });
  }
  const out = { type: 'text', text: node.text };
  if (editorMarks.length) out.marks = editorMarks;
  return out;
}

function nodeToEditor(node, parentType, previous) {
  const inline = INLINE_PARENTS.has(parentType);
  if (!isObject(node) || typeof node.type !== 'string') return atom(node, inline);
  if (node.type === 'text') return textToEditor(node, previous) || atom(node, true);
  const type = NODE_TO_EDITOR[node.type];
  if (!type) return atom(node, inline);
  if (node.attrs !== undefined && !isObject(node.attrs)) return atom(node, inline);
  if (node.content !== undefined && !Array.isArray(node.content)) return atom(node, inline);
  if (LEAVES.has(node.type) && node.content !== undefined) return atom(node, inline);

  const meta = {};
  if (node.attrs !== undefined) meta.a = clone(node.attrs);
  if (node.content !== undefined) meta.c = true;
  const x = extras(node, ['type', 'attrs', 'content']);
  if (x) meta.x = x;

  const attrs = { adf: meta };
  const source = node.attrs || {};
  for (const [name, adfName, def] of EDITABLE_ATTRS[node.type] || []) {
    if (Object.prototype.hasOwnProperty.call(source, adfName)) attrs[name] = source[adfName];
    else if (def !== undefined) attrs[name] = def;
  }
  const out = { type, attrs };
  if (node.content && node.content.length) out.content = childrenToEditor(node.content, node.type);
  return out;
}

function childrenToEditor(children, parentType) {
  const out = [];
  let previous = null;
  for (const child of children) {
    out.push(nodeToEditor(child, parentType, previous));
    previous = child;
  }
  return out;
}

// The editor document for an ADF document, and the document-level members the
// editor keeps aside. Null (or anything that is not a document) gives an
// empty editor.
export function adfToEditor(doc) {
  if (!isObject(doc)) return { content: { type: 'doc', content: [{ type: 'paragraph' }] }, docMeta: null };
  const docMeta = { x: extras(doc, ['content']) || {}, c: doc.content !== undefined };
  const children = Array.isArray(doc.content) ? doc.content : [];
  let content = childrenToEditor(children, 'doc');
  // The editor always holds at least one block: an empty document gets a
  // stand-in paragraph that is written back as nothing.
  if (content.length === 0) content = [{ type: 'paragraph', attrs: { adf: { p: true } } }];
  return { content: { type: 'doc', content }, docMeta };
}

// ---------------------------------------------------------------- editor -> ADF

function writeAttrs(meta, attrs, table, target) {
  const had = meta && meta.a !== undefined;
  const out = had ? clone(meta.a) : {};
  for (const [name, adfName, def] of table || []) {
    const value = attrs[name];
    if ((had && Object.prototype.hasOwnProperty.call(meta.a, adfName)) || (value !== def && value !== undefined)) {
      out[adfName] = value;
    }
  }
  if (had || Object.keys(out).length) target.attrs = out;
}

function markFromEditor(mark) {
  const name = mark.type.name;
  if (name === 'adfMark') return clone(mark.attrs.adf);
  const type = MARK_FROM_EDITOR[name];
  const original = mark.attrs.adf;
  const out = original ? clone(original) : { type };
  out.type = type;
  const table = MARK_ATTRS[type];
  if (table) {
    const hadAttrs = original && isObject(original.attrs);
    const attrs = hadAttrs ? out.attrs : {};
    for (const [attr, adfName, def] of table) {
      const value = mark.attrs[attr];
      if ((hadAttrs && Object.prototype.hasOwnProperty.call(original.attrs, adfName)) || value !== def) attrs[adfName] = value;
    }
    out.attrs = attrs;
  }
  return out;
}

function textFromEditor(node) {
  const meta = (node.marks.find((m) => m.type.name === 'adfText') || { attrs: {} }).attrs.adf || {};
  let marks = node.marks.filter((m) => m.type.name !== 'adfText').map(markFromEditor);
  if (Array.isArray(meta.o)) {
    const position = (m) => {
      const i = meta.o.indexOf(isObject(m) ? m.type : undefined);
      return i < 0 ? meta.o.length : i;
    };
    marks = marks.map((m, i) => [position(m), i, m]).sort((a, b) => a[0] - b[0] || a[1] - b[1]).map(([, , m]) => m);
  }
  const out = { type: 'text', text: node.text };
  if (marks.length || meta.e) out.marks = marks;
  if (meta.x) Object.assign(out, clone(meta.x));
  return out;
}

function nodeFromEditor(node) {
  const name = node.type.name;
  if (name === 'adfBlock' || name === 'adfInline') return clone(node.attrs.adf);
  if (name === 'text') return textFromEditor(node);
  const type = NODE_FROM_EDITOR[name];
  const meta = node.attrs.adf || null;
  const out = { type };
  writeAttrs(meta, node.attrs, EDITABLE_ATTRS[type], out);
  if (!LEAVES.has(type)) {
    const children = [];
    node.forEach((child) => children.push(nodeFromEditor(child)));
    // An empty node keeps the "content" it was read with; a new one writes [].
    if (children.length || !meta || meta.c) out.content = children;
  }
  if (meta && meta.x) Object.assign(out, clone(meta.x));
  return out;
}

// The ADF document for an editor document, or null for an empty editor.
export function editorToADF(doc, docMeta) {
  const blocks = [];
  doc.forEach((child) => blocks.push(child));
  let content;
  if (blocks.length === 1 && blocks[0].type.name === 'paragraph' && blocks[0].childCount === 0) {
    const meta = blocks[0].attrs.adf;
    if (!meta) return null; // nothing but the editor's own empty line
    if (meta.p) content = [];
  }
  if (!content) content = blocks.map(nodeFromEditor);
  const out = docMeta ? clone(docMeta.x) : { version: 1, type: 'doc' };
  if (content.length || !docMeta || docMeta.c) out.content = content;
  return out;
}

// The text an atom shows in the editor, built from its ADF.
export function atomLabel(adf) {
  if (!isObject(adf)) return '';
  const attrs = isObject(adf.attrs) ? adf.attrs : {};
  const str = (v) => (typeof v === 'string' ? v : '');
  switch (adf.type) {
    case 'emoji':
      return str(attrs.text) || str(attrs.shortName);
    case 'inlineCard':
    case 'blockCard':
    case 'embedCard':
      return str(attrs.url) || (isObject(attrs.data) ? str(attrs.data.url) || str(attrs.data.name) : '');
    case 'status':
    case 'mention':
      return str(attrs.text);
    case 'date': {
      const t = Number(attrs.timestamp);
      return Number.isFinite(t) ? new Date(t).toISOString().slice(0, 10) : '';
    }
    case 'media':
    case 'mediaSingle':
    case 'mediaGroup':
    case 'mediaInline':
      return mediaLabel(adf);
    default:
      return plainText(adf);
  }
}

function mediaLabel(adf) {
  const names = [];
  const walk = (n) => {
    if (!isObject(n)) return;
    if ((n.type === 'media' || n.type === 'mediaInline') && isObject(n.attrs)) {
      names.push(str(n.attrs.alt) || str(n.attrs.__fileName) || str(n.attrs.url) || 'Attachment');
    }
    if (Array.isArray(n.content)) n.content.forEach(walk);
  };
  const str = (v) => (typeof v === 'string' ? v : '');
  walk(adf);
  return names.length ? names.join(', ') : 'Attachment';
}

export function plainText(adf) {
  if (!isObject(adf)) return '';
  if (adf.type === 'text') return typeof adf.text === 'string' ? adf.text : '';
  if (adf.type === 'hardBreak') return '\n';
  const inner = Array.isArray(adf.content) ? adf.content.map(plainText) : [];
  if (!inner.length && isObject(adf.attrs) && typeof adf.attrs.text === 'string') return adf.attrs.text;
  const block = inner.some((t, i) => isObject(adf.content[i]) && !['text', 'hardBreak', 'mention', 'emoji', 'inlineCard'].includes(adf.content[i].type));
  return inner.join(block ? '\n' : '');
}
