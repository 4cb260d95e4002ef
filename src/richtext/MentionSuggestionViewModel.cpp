#include "richtext/MentionSuggestionViewModel.h"

#include <QVariantMap>

MentionSuggestionViewModel::MentionSuggestionViewModel(QObject *parent)
    : QObject(parent)
{
}

void MentionSuggestionViewModel::setItems(QList<MentionItem> items)
{
    if (m_items == items)
        return;
    m_items = std::move(items);
    emit itemsChanged();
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
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

void MentionSuggestionViewModel::commit(int index)
{
    if (onCommit)
        onCommit(index);
}
