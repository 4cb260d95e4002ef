/*
 * Holds the mention list and its highlighted row, notifying only on real changes, and forwards a
 * chosen row to the callback that the panel's controller installs.
 */
#include "richtext/MentionSuggestionViewModel.h"

#include "core/ChangeRule.h"

MentionSuggestionViewModel::MentionSuggestionViewModel(QObject *parent)
    : QObject(parent)
{
}

void MentionSuggestionViewModel::setItems(QList<UserValue> items)
{
    assignChanged(this, m_items, items, &MentionSuggestionViewModel::itemsChanged);
}

void MentionSuggestionViewModel::setSelectedIndex(int index)
{
    assignChanged(this, m_selectedIndex, index, &MentionSuggestionViewModel::selectedIndexChanged);
}

void MentionSuggestionViewModel::commit(int index)
{
    // Before the first show there is no callback.
    if (onCommit)
        onCommit(index);
}
