// The editor page: a TipTap editor over ADF documents, driven by the host
// through `window.editorAPI` and reporting to it on the "editorBridge"
// message handler (see page/bridge.js).
import { Editor, Extension } from '@tiptap/core';
import Placeholder from '@tiptap/extension-placeholder';
import { EditorState } from '@tiptap/pm/state';
import { adfToEditor, editorToADF, setMarkOrder } from './adf.js';
import { editorExtensions } from './schema.js';
import { createMentions } from './mentions.js';

function post(message) {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.editorBridge;
  if (handler) handler.postMessage(message);
}

const mentions = createMentions(post);
let docMeta = null;
// The host's placeholder, shown in grey while the document is empty.
let placeholder = '';
// The editor has not had the keyboard since its document was set: the
// first focus puts the caret at the end.
let caretUntouched = true;

// TipTap's placeholder, on the one empty text block of an otherwise empty
// document, editable or not, while the host gives a text.
const placeholderShown = (doc, node) =>
  placeholder !== '' && doc.childCount === 1 && doc.firstChild === node && node.isTextblock && node.content.size === 0;
const PagePlaceholder = Placeholder.configure({
  showOnlyWhenEditable: false,
  placeholder: ({ editor, node }) => (placeholderShown(editor.state.doc, node) ? placeholder : ''),
});

// A key with Ctrl, Alt or Meta the editor has no command for must never
// change the text: the engine would otherwise type its control character
// over the selection (Ctrl+K deleted the selected text).
const ShortcutGuard = Extension.create({
  name: 'shortcutGuard',
  priority: 0,
  addKeyboardShortcuts() {
    return { 'Mod-k': () => true };
  },
});

const editor = new Editor({
  element: document.getElementById('editor'),
  extensions: editorExtensions([mentions.extension, PagePlaceholder, ShortcutGuard]),
  content: { type: 'doc', content: [{ type: 'paragraph' }] },
  autofocus: false,
  injectCSS: false,
  editorProps: {
    // Text made only of control characters (what the engine types for an
    // unbound Ctrl or Alt key) is never inserted, so it replaces nothing.
    handleTextInput: (view, from, to, text) => isControlText(text),
    // Links are never followed from inside the editor.
    handleClickOn: (view, pos, node, nodePos, event) => {
      if (event.target instanceof Element && event.target.closest('a')) event.preventDefault();
      return false;
    },
  },
  onUpdate: () => post({ type: 'contentChanged' }),
  onFocus: () => { caretUntouched = false; },
});
setMarkOrder(Object.keys(editor.schema.marks));

document.addEventListener('click', (event) => {
  if (event.target instanceof Element && event.target.closest('a')) event.preventDefault();
}, true);

function isControlText(text) {
  return typeof text === 'string' && text.length > 0 && /^[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]+$/.test(text);
}

// The engine's own text insertion (outside the editor's handlers): control
// characters are refused before they replace the selection.
document.addEventListener('beforeinput', (event) => {
  if (event.inputType === 'insertText' && isControlText(event.data)) event.preventDefault();
}, true);

// Gives the editor the keyboard: at `position` (a document position,
// 'start' or 'end'), else where the caret was, or at the end when the
// document is new to the editor.
function focusEditor(position) {
  if (!editor.isEditable) return false;
  const target = position !== undefined && position !== null ? position : (caretUntouched ? 'end' : null);
  editor.commands.focus(target, { scrollIntoView: true });
  caretUntouched = false;
  return true;
}

// A press in the editor's box outside the text (its margins, below the last
// line) puts the caret at the nearest place in the text, as a press on the
// text would.
document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || !editor.isEditable) return;
  if (!(event.target instanceof Element) || event.target.closest('.ProseMirror')) return;
  // The box's own scroll bar keeps its press.
  if (event.offsetX >= event.target.clientWidth || event.offsetY >= event.target.clientHeight) return;
  event.preventDefault();
  const box = editor.view.dom.getBoundingClientRect();
  const left = Math.min(Math.max(event.clientX, box.left + 1), box.right - 1);
  const top = Math.min(Math.max(event.clientY, box.top + 1), box.bottom - 1);
  const found = editor.view.posAtCoords({ left, top });
  focusEditor(found ? found.pos : 'end');
}, true);

// The host gave the page the keyboard (the view took focus): the editor
// takes it, so that keys typed at once go into the text.
window.addEventListener('focus', () => {
  if (!editor.view.hasFocus()) focusEditor();
});

function replaceDocument(doc) {
  const { content, docMeta: meta } = adfToEditor(doc);
  const node = editor.schema.nodeFromJSON(content);
  const state = EditorState.create({ schema: editor.schema, doc: node, plugins: editor.state.plugins });
  editor.view.updateState(state);
  docMeta = meta;
  caretUntouched = true;
}

function setPlaceholder(text) {
  placeholder = typeof text === 'string' ? text : '';
  // A step that changes nothing, so that the decorations are drawn again.
  editor.view.dispatch(editor.state.tr.setMeta('placeholder', placeholder));
}

// Editing stops (a save or a post runs) and comes back: the editor gets the
// keyboard back when it had it and the page still has it.
let focusedWhenLocked = false;
function setEditable(editable) {
  const on = editable === true;
  if (on === editor.isEditable) return;
  if (!on) focusedWhenLocked = editor.view.hasFocus();
  editor.setEditable(on, false);
  if (on && focusedWhenLocked && document.hasFocus()) focusEditor();
  if (on) focusedWhenLocked = false;
}

// The host's colours, by role, each a CSS custom property the page's style
// sheet reads. Only these roles and plain colour texts are taken.
const COLOR_ROLES = {
  text: '--text',
  caret: '--caret',
  placeholder: '--placeholder',
  link: '--link',
  selection: '--selection',
  selectedText: '--selected-text',
  code: '--code',
  quote: '--quote',
  tableBorder: '--table-border',
  tableHeader: '--table-header',
  mention: '--mention',
};
const CSS_COLOR = /^(#[0-9a-fA-F]{6}|rgba\(\d{1,3}, \d{1,3}, \d{1,3}, (0|1)(\.\d{1,3})?\))$/;

function setColors(colors) {
  if (!colors || typeof colors !== 'object') return;
  const style = document.documentElement.style;
  for (const [role, property] of Object.entries(COLOR_ROLES)) {
    const value = colors[role];
    if (typeof value === 'string' && CSS_COLOR.test(value)) style.setProperty(property, value);
  }
}

// Back to the state of a new page, so that the next editor finds nothing of
// the last one: no document, no mention under way, no selection, read-only
// until the host says otherwise.
function reset() {
  mentions.reset();
  replaceDocument(null);
  setPlaceholder('');
  focusedWhenLocked = false;
  editor.setEditable(false, false);
  editor.view.dom.blur();
  const selection = window.getSelection();
  if (selection) selection.removeAllRanges();
  const container = document.getElementById('editor-container');
  if (container) container.scrollTop = 0;
}

// Reports `token` once the document as it stands has been drawn: after the
// next frame's paint (a task queued from its animation frame runs once that
// frame is committed).
function reportShown(token) {
  requestAnimationFrame(() => setTimeout(() => post({ type: 'shown', payload: { token } }), 0));
}

window.editorAPI = Object.freeze({
  getADF: () => editorToADF(editor.state.doc, docMeta),
  setADF: (doc) => replaceDocument(doc === undefined ? null : doc),
  setEditable,
  setPlaceholder,
  setColors,
  focus: (position) => focusEditor(position === 'start' || position === 'end' ? position : undefined),
  commitMention: (index) => mentions.commit(index),
  provideMentionResults: (results, query) => mentions.provideResults(results, query),
  reset,
  reportShown,
});

post({ type: 'ready' });
