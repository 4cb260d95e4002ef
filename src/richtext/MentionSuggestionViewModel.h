#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One suggested user of the mention panel.
struct MentionItem
{
    QString accountId;
    QString displayName;

    friend bool operator==(const MentionItem &, const MentionItem &) = default;
};

// What the mention panel shows: the suggested users and the highlighted row.
class MentionSuggestionViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor's mention panel")
    // Each item: {accountId, displayName}.
    Q_PROPERTY(QVariantList items READ itemList NOTIFY itemsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
public:
    explicit MentionSuggestionViewModel(QObject *parent = nullptr);

    const QList<MentionItem> &items() const noexcept { return m_items; }
    void setItems(QList<MentionItem> items);
    QVariantList itemList() const;

    int selectedIndex() const noexcept { return m_selectedIndex; }
    void setSelectedIndex(int index);

    std::function<void(int)> onCommit;

    // A click on the row at `index`.
    Q_INVOKABLE void commit(int index);

signals:
    void itemsChanged();
    void selectedIndexChanged();

private:
    QList<MentionItem> m_items;
    int m_selectedIndex = 0;
};
