#include "richtext/MentionSuggestionViewModel.h"

#include "core/ChangeRule.h"

#include <QVariantMap>

MentionSuggestionViewModel::MentionSuggestionViewModel(QObject *parent)
    : QObject(parent)
{
}

void MentionSuggestionViewModel::setItems(QList<MentionItem> items)
{
    assignChanged(this, m_items, items, &MentionSuggestionViewModel::itemsChanged);
}

QVariantList MentionSuggestionViewModel::itemList() const
{
    QVariantList out;
    out.reserve(m_items.size());
    for (const MentionItem &item : m_items)
        out.append(QVariantMap{{QStringLiteral("accountId"), item.accountId},
                               {QStringLiteral("displayName"), item.displayName}});
    return out;
}

void MentionSuggestionViewModel::setSelectedIndex(int index)
{
    assignChanged(this, m_selectedIndex, index, &MentionSuggestionViewModel::selectedIndexChanged);
}

void MentionSuggestionViewModel::commit(int index)
{
    if (onCommit)
        onCommit(index);
}
