#pragma once

#include <QtQml/qqmlregistration.h>

#include "create/CreateFieldInfo.h"

#include <QAbstractListModel>
#include <QList>

class CreateFormFields;

// The extra rows of the create form (fields of the metadata without a fixed
// row, in display order; fields without a usable control are left out),
// each with its current value in the shape its control edits. Rebuilt when
// the metadata changes; an edit refreshes only the edited row.
class CreateFieldListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by CreateIssueViewModel")

public:
    enum Role {
        FieldIdRole = Qt::UserRole + 1,
        NameRole,
        RequiredRole,
        ControlRole,        // "text", "number", "date", "user", "singleSelect", ...
        OptionsRole,        // QList<OptionValue>
        TextValueRole,
        NumberValueRole,    // a number, or undefined
        DateValueRole,      // "yyyy-MM-dd" or ""
        SelectedOptionIdRole,
        SelectedOptionIdsRole,
        LabelValuesRole,
        UserRole,           // a UserValue, the empty one for none
        ValidationErrorRole,
    };

    explicit CreateFieldListModel(const CreateFormFields *fields, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<CreateFieldInfo> &rows() const { return m_rows; }
    int rowOf(const QString &fieldId) const;

    void rebuild();
    void refreshField(const QString &fieldId);
    void refreshValidation();

private:
    const CreateFormFields *m_fields;
    QList<CreateFieldInfo> m_rows;
};
