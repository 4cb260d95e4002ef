// The editor's document schema: the starter kit's nodes and marks, plus the
// ADF nodes and marks it lacks, the atoms that hold what the editor cannot
// edit, and the `adf` attribute that carries what it does not model.
import { Extension, Mark, Node, mergeAttributes } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import HardBreak from '@tiptap/extension-hard-break';
import Code from '@tiptap/extension-code';
import CodeBlock from '@tiptap/extension-code-block';
import TiptapTable from '@tiptap/extension-table';
import TiptapTableCell from '@tiptap/extension-table-cell';
import TiptapTableHeader from '@tiptap/extension-table-header';
import TiptapTableRow from '@tiptap/extension-table-row';
import Underline from '@tiptap/extension-underline';
import { atomLabel } from './adf.js';

const adfAttribute = { adf: { default: null, rendered: false, keepOnSplit: false } };

const AdfAttributes = Extension.create({
  name: 'adfAttributes',
  addGlobalAttributes() {
    return [
      {
        types: ['paragraph', 'heading', 'blockquote', 'bulletList', 'orderedList', 'listItem', 'codeBlock',
          'horizontalRule', 'hardBreak', 'bold', 'italic', 'strike', 'code', 'underline'],
        attributes: adfAttribute,
      },
    ];
  },
});

// Web and mail addresses are links; anything else (javascript:, file:,
// data:, a custom scheme) never opens, and is shown as the text it holds.
export function isLinkHref(href) {
  if (typeof href !== 'string') return false;
  let url;
  try {
    url = new URL(href.trim());
  } catch (e) {
    return false;
  }
  if (url.protocol === 'http:' || url.protocol === 'https:') return url.hostname !== '';
  return url.protocol === 'mailto:' && url.pathname !== '';
}

// Colours are written into a style attribute only when they are plain hex.
function safeColor(color) {
  return typeof color === 'string' && /^#[0-9a-f]{3,8}$/i.test(color) ? color : null;
}

const Link = Mark.create({
  name: 'link',
  priority: 1000,
  inclusive: false,
  addAttributes() {
    return { href: { default: null, rendered: false }, title: { default: null, rendered: false }, ...adfAttribute };
  },
  parseHTML() {
    return [{ tag: 'a[href]', getAttrs: (el) => (isLinkHref(el.getAttribute('href')) ? { href: el.getAttribute('href') } : false) }];
  },
  renderHTML({ mark }) {
    // Only web and mail addresses are drawn as links; the mark of any other
    // is kept (and written back) but shown as plain text.
    if (!isLinkHref(mark.attrs.href)) return ['span', { class: 'adf-inert-link' }, 0];
    const title = typeof mark.attrs.title === 'string' ? mark.attrs.title : null;
    return ['a', { href: mark.attrs.href, title, rel: 'noopener noreferrer nofollow' }, 0];
  },
});

const TextColor = Mark.create({
  name: 'textColor',
  addAttributes() {
    return { color: { default: null, rendered: false }, ...adfAttribute };
  },
  renderHTML({ mark }) {
    const color = safeColor(mark.attrs.color);
    return ['span', { style: color ? `color: ${color}` : null }, 0];
  },
});

const Subsup = Mark.create({
  name: 'subsup',
  addAttributes() {
    return { type: { default: null, rendered: false }, ...adfAttribute };
  },
  renderHTML({ mark }) {
    return [mark.attrs.type === 'sub' ? 'sub' : 'sup', 0];
  },
});

// A mark the editor has no form for, kept as its ADF.
const AdfMark = Mark.create({
  name: 'adfMark',
  excludes: '',
  addAttributes() {
    return { adf: { default: null, rendered: false } };
  },
  renderHTML() {
    return ['span', { class: 'adf-mark' }, 0];
  },
});

// What a text node carries beyond its marks (see adf.js).
const AdfText = Mark.create({
  name: 'adfText',
  excludes: '',
  addAttributes() {
    return { adf: { default: null, rendered: false } };
  },
  renderHTML() {
    return ['span', 0];
  },
});

const cellAttributes = () => ({
  colspan: { default: 1, rendered: false },
  rowspan: { default: 1, rendered: false },
  colwidth: { default: null, rendered: false },
  background: { default: null, rendered: false },
  ...adfAttribute,
});

function cellDOM(tag, node) {
  const attrs = {};
  if (Number.isInteger(node.attrs.colspan) && node.attrs.colspan > 1) attrs.colspan = String(node.attrs.colspan);
  if (Number.isInteger(node.attrs.rowspan) && node.attrs.rowspan > 1) attrs.rowspan = String(node.attrs.rowspan);
  const background = safeColor(node.attrs.background);
  if (background) attrs.style = `background-color: ${background}`;
  return [tag, attrs, 0];
}

// TipTap's table nodes (their schema and table roles), drawn and carrying
// attributes as ADF has them. Their editing plugin and keys stay off: the
// page edits a table's cells as it edits any other block.
const Table = TiptapTable.extend({
  addProseMirrorPlugins: () => [],
  addKeyboardShortcuts: () => ({}),
  addAttributes: () => adfAttribute,
  renderHTML: () => ['div', { class: 'table-wrapper' }, ['table', ['tbody', 0]]],
});

const TableRow = TiptapTableRow.extend({
  addAttributes: () => adfAttribute,
  renderHTML: () => ['tr', 0],
});

const TableCell = TiptapTableCell.extend({
  addAttributes: cellAttributes,
  renderHTML: ({ node }) => cellDOM('td', node),
});

const TableHeader = TiptapTableHeader.extend({
  addAttributes: cellAttributes,
  renderHTML: ({ node }) => cellDOM('th', node),
});

export const Mention = Node.create({
  name: 'mention',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: false,
  addAttributes() {
    return { id: { default: null, rendered: false }, text: { default: null, rendered: false }, ...adfAttribute };
  },
  renderHTML({ node }) {
    const text = typeof node.attrs.text === 'string' && node.attrs.text ? node.attrs.text : '@';
    return ['span', { class: 'mention' }, text];
  },
  renderText({ node }) {
    return typeof node.attrs.text === 'string' ? node.attrs.text : '';
  },
});

function atomClass(adf) {
  const type = adf && typeof adf.type === 'string' ? adf.type.replace(/[^A-Za-z0-9]/g, '') : 'unknown';
  return `adf-atom adf-${type || 'unknown'}`;
}

// An ADF block the editor cannot edit (panel, media, unknown), kept whole.
const AdfBlock = Node.create({
  name: 'adfBlock',
  group: 'block',
  atom: true,
  selectable: true,
  draggable: false,
  addAttributes() {
    return { adf: { default: null, rendered: false } };
  },
  renderHTML({ node }) {
    return ['div', { class: atomClass(node.attrs.adf), contenteditable: 'false' }, atomLabel(node.attrs.adf) || ' '];
  },
});

// An inline ADF node the editor cannot edit (emoji, inline card, unknown).
const AdfInline = Node.create({
  name: 'adfInline',
  group: 'inline',
  inline: true,
  atom: true,
  selectable: true,
  addAttributes() {
    return { adf: { default: null, rendered: false } };
  },
  renderHTML({ node }) {
    return ['span', { class: atomClass(node.attrs.adf), contenteditable: 'false' }, atomLabel(node.attrs.adf) || ' '];
  },
  renderText({ node }) {
    return atomLabel(node.attrs.adf);
  },
});

export function editorExtensions(extra) {
  return [
    StarterKit.configure({ hardBreak: false, code: false, codeBlock: false }),
    // Ctrl/Cmd+Enter submits, so only Shift+Enter breaks a line.
    HardBreak.extend({ addKeyboardShortcuts() { return { 'Shift-Enter': () => this.editor.commands.setHardBreak() }; } }),
    // ADF allows a link on code.
    Code.extend({ excludes: '' }),
    CodeBlock.extend({ marks: 'adfText' }),
    Underline,
    Link,
    TextColor,
    Subsup,
    AdfMark,
    AdfText,
    Table,
    TableRow,
    TableHeader,
    TableCell,
    Mention,
    AdfBlock,
    AdfInline,
    AdfAttributes,
    ...extra,
  ];
}

export { mergeAttributes };
