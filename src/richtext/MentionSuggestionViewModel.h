#pragma once

#include "services/UserValue.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the mention panel shows: the suggested users and the highlighted row.
class MentionSuggestionViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor's mention panel")
    // The suggested users, in the page's order.
    Q_PROPERTY(QList<UserValue> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
public:
    explicit MentionSuggestionViewModel(QObject *parent = nullptr);

    const QList<UserValue> &items() const noexcept { return m_items; }
    void setItems(QList<UserValue> items);

    int selectedIndex() const noexcept { return m_selectedIndex; }
    void setSelectedIndex(int index);

    std::function<void(int)> onCommit;

    // A click on the row at `index`.
    Q_INVOKABLE void commit(int index);

signals:
    void itemsChanged();
    void selectedIndexChanged();

private:
    QList<UserValue> m_items;
    int m_selectedIndex = 0;
};
