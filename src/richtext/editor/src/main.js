// The editor page: a TipTap editor over ADF documents, driven by the host
// through `window.editorAPI` and reporting to it on the "editorBridge"
// message handler (see page/bridge.js).
import { Editor } from '@tiptap/core';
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

const editor = new Editor({
  element: document.getElementById('editor'),
  extensions: editorExtensions([mentions.extension]),
  content: { type: 'doc', content: [{ type: 'paragraph' }] },
  autofocus: false,
  injectCSS: false,
  editorProps: {
    // Links are never followed from inside the editor.
    handleClickOn: (view, pos, node, nodePos, event) => {
      if (event.target instanceof Element && event.target.closest('a')) event.preventDefault();
      return false;
    },
  },
  onUpdate: () => post({ type: 'contentChanged' }),
});
setMarkOrder(Object.keys(editor.schema.marks));

document.addEventListener('click', (event) => {
  if (event.target instanceof Element && event.target.closest('a')) event.preventDefault();
}, true);

function replaceDocument(doc) {
  const { content, docMeta: meta } = adfToEditor(doc);
  const node = editor.schema.nodeFromJSON(content);
  const state = EditorState.create({ schema: editor.schema, doc: node, plugins: editor.state.plugins });
  editor.view.updateState(state);
  docMeta = meta;
}

// Back to the state of a new page, so that the next editor finds nothing of
// the last one: no document, no mention under way, no selection, read-only
// until the host says otherwise.
function reset() {
  mentions.reset();
  replaceDocument(null);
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
  setEditable: (editable) => editor.setEditable(editable === true, false),
  commitMention: (index) => mentions.commit(index),
  provideMentionResults: (results, query) => mentions.provideResults(results, query),
  reset,
  reportShown,
});

post({ type: 'ready' });
