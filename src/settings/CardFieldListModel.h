#pragma once

#include "model/JiraField.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// One list of field rows of the Card Appearance tab (the fields on the card,
// or the search results): each row a field with its caption.
class CardFieldListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the card configuration view model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // field id
        NameRole,                  // field name as the site has it
        SummaryRole,               // schema caption, "" without a schema
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; nothing changes when the ids, names and captions are
    // the same as before.
    void setFields(const QList<JiraField> &fields);
    const QList<JiraField> &fields() const { return m_fields; }

signals:
    void countChanged();

private:
    QList<JiraField> m_fields;
};
