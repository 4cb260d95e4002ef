#include "create/CreateFieldListModel.h"

#include "create/CreateFieldRules.h"
#include "create/CreateFormFields.h"
#include "services/UserValue.h"

CreateFieldListModel::CreateFieldListModel(const CreateFormFields *fields, QObject *parent)
    : QAbstractListModel(parent), m_fields(fields)
{
}

int CreateFieldListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CreateFieldListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CreateFieldInfo &row = m_rows.at(index.row());
    const CreateFormState &form = m_fields->state();
    switch (role) {
    case FieldIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case RequiredRole:
        return row.required;
    case ControlRole:
        return createFieldControlName(row.control);
    case OptionsRole: {
        QList<OptionValue> options;
        for (const AllowedValue &value : CreateFieldRules::allowedValues(form.createMeta, row.id))
            options.append(CreateFieldRules::option(value));
        return QVariant::fromValue(options);
    }
    case TextValueRole:
        return row.control == CreateFieldControl::TextArea ? form.documentText(row.id) : form.textValue(row.id);
    case NumberValueRole: {
        const auto number = form.numberValue(row.id);
        return number ? QVariant(*number) : QVariant();
    }
    case DateValueRole: {
        const auto date = form.dateValue(row.id);
        return date ? CreateFieldRules::formatDate(*date) : QString();
    }
    case SelectedOptionIdRole: {
        const auto option = form.selectedOption(row.id);
        return option ? option->id : QString();
    }
    case SelectedOptionIdsRole: {
        QStringList ids;
        for (const AllowedValue &option : form.selectedOptions(row.id))
            ids.append(option.id);
        return ids;
    }
    case LabelValuesRole:
        return form.labelValues(row.id);
    case UserRole:
        return QVariant::fromValue(UserValue::from(form.userValue(row.id)));
    case ValidationErrorRole:
        return m_fields->fieldMessages().value(row.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> CreateFieldListModel::roleNames() const
{
    return {
        {FieldIdRole, "fieldId"},
        {NameRole, "name"},
        {RequiredRole, "isRequired"},
        {ControlRole, "control"},
        {OptionsRole, "options"},
        {TextValueRole, "textValue"},
        {NumberValueRole, "numberValue"},
        {DateValueRole, "dateValue"},
        {SelectedOptionIdRole, "selectedOptionId"},
        {SelectedOptionIdsRole, "selectedOptionIds"},
        {LabelValuesRole, "labelValues"},
        {UserRole, "user"},
        {ValidationErrorRole, "validationError"},
    };
}

int CreateFieldListModel::rowOf(const QString &fieldId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == fieldId)
            return int(i);
    }
    return -1;
}

void CreateFieldListModel::rebuild()
{
    QList<CreateFieldInfo> rows;
    for (const CreateFieldInfo &info : m_fields->additionalFields()) {
        if (info.control != CreateFieldControl::Unsupported)
            rows.append(info);
    }
    if (rows == m_rows) {
        // Same rows; their options or values may have changed with the metadata.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void CreateFieldListModel::refreshField(const QString &fieldId)
{
    const int row = rowOf(fieldId);
    if (row < 0)
        return;
    emit dataChanged(index(row), index(row),
                     {TextValueRole, NumberValueRole, DateValueRole, SelectedOptionIdRole,
                      SelectedOptionIdsRole, LabelValuesRole, UserRole});
}

void CreateFieldListModel::refreshValidation()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ValidationErrorRole});
}
