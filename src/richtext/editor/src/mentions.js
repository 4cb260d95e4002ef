// Mention suggestions: typing "@" and a name asks the host to search users;
// the host answers with results for that query, the page reports what to
// suggest, and the host's panel shows it. The page keeps the keyboard: arrow
// keys move the highlight, Enter or Tab commits, Escape ends the suggestion.
import { Extension } from '@tiptap/core';
import Suggestion from '@tiptap/suggestion';
import { PluginKey } from '@tiptap/pm/state';

const MAX_ITEMS = 8;

export function createMentions(post) {
  let editor = null;
  let active = null; // { props, query, items, selectedIndex }
  let dismissedFrom = null;

  function rectOf(props) {
    const rect = props.clientRect ? props.clientRect() : null;
    if (!rect) return undefined;
    return { x: rect.left, y: rect.top, height: rect.height };
  }

  function search(query) {
    active.query = query;
    post({ type: 'mentionSearch', payload: { query } });
  }

  function suggest() {
    const payload = {
      items: active.items.map((item) => ({ accountId: item.accountId, displayName: item.displayName })),
      selectedIndex: active.selectedIndex,
    };
    const rect = rectOf(active.props);
    if (rect) payload.rect = rect;
    post({ type: 'mentionSuggest', payload });
  }

  function dismiss() {
    dismissedFrom = active.props.range.from;
    // Re-evaluates the suggestion, which the `allow` check now refuses.
    editor.view.dispatch(editor.state.tr);
  }

  const extension = Extension.create({
    name: 'mentionSuggestion',
    priority: 1000,
    onCreate() {
      editor = this.editor;
    },
    addProseMirrorPlugins() {
      return [
        Suggestion({
          editor: this.editor,
          pluginKey: new PluginKey('mentionSuggestion'),
          char: '@',
          allow: ({ range }) => {
            if (dismissedFrom !== null) {
              if (range.from === dismissedFrom) return false;
              dismissedFrom = null;
            }
            return true;
          },
          command: ({ editor: ed, range, props }) => {
            ed.chain().focus().insertContentAt(range, [
              { type: 'mention', attrs: { id: props.id, text: props.text } },
              { type: 'text', text: ' ' },
            ]).run();
          },
          render: () => ({
            onStart(props) {
              active = { props, query: null, items: [], selectedIndex: 0 };
              search(props.query);
            },
            onUpdate(props) {
              if (!active) return;
              active.props = props;
              if (props.query !== active.query) search(props.query);
            },
            onKeyDown({ event }) {
              if (!active) return false;
              if (event.key === 'Escape') {
                dismiss();
                return true;
              }
              const count = active.items.length;
              if (!count) return false;
              if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                const step = event.key === 'ArrowDown' ? 1 : count - 1;
                active.selectedIndex = (active.selectedIndex + step) % count;
                post({ type: 'mentionUpdateSelection', payload: { selectedIndex: active.selectedIndex } });
                return true;
              }
              if (event.key === 'Enter' || event.key === 'Tab') {
                commit(active.selectedIndex);
                return true;
              }
              return false;
            },
            onExit() {
              if (!active) return;
              active = null;
              post({ type: 'mentionSuggestEnd' });
            },
          }),
        }),
      ];
    },
  });

  function commit(index) {
    if (!active || !Number.isInteger(index) || index < 0 || index >= active.items.length) return;
    const item = active.items[index];
    active.props.command({ id: item.accountId, text: `@${item.displayName}` });
  }

  // Results for `query`; results for any other query than the one being
  // typed arrive too late and are dropped.
  function provideResults(results, query) {
    if (!active) return;
    if (query !== undefined && query !== active.query) return;
    const items = (Array.isArray(results) ? results : [])
      .filter((r) => r && typeof r.accountId === 'string' && typeof r.displayName === 'string')
      .slice(0, MAX_ITEMS);
    active.items = items;
    active.selectedIndex = 0;
    suggest();
  }

  // Forgets a suggestion under way; the host hides its panel itself.
  function reset() {
    active = null;
    dismissedFrom = null;
  }

  return { extension, commit, provideResults, reset };
}
