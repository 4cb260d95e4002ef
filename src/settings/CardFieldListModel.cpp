#include "settings/CardFieldListModel.h"

#include "settings/CardFieldCatalog.h"

int CardFieldListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant CardFieldListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fields.size())
        return {};
    const JiraField &field = m_fields.at(index.row());
    switch (role) {
    case IdRole:
        return field.id;
    case NameRole:
        return field.name;
    case SummaryRole:
        return field.schema ? CardFieldCatalog::schemaSummary(*field.schema) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> CardFieldListModel::roleNames() const
{
    return {{IdRole, "fieldId"}, {NameRole, "name"}, {SummaryRole, "summary"}};
}

void CardFieldListModel::setFields(const QList<JiraField> &fields)
{
    const auto same = [](const JiraField &a, const JiraField &b) {
        return a.id == b.id && a.name == b.name && a.schema == b.schema;
    };
    if (fields.size() == m_fields.size() && std::equal(fields.cbegin(), fields.cend(), m_fields.cbegin(), same))
        return;
    const bool countChanges = fields.size() != m_fields.size();
    beginResetModel();
    m_fields = fields;
    endResetModel();
    if (countChanges)
        emit countChanged();
}
