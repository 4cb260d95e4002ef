#include "detail/CommentListModel.h"

#include "richtext/ADFMediaContext.h"
#include "richtext/ADFMediaMap.h"
#include "richtext/ADFRenderDocument.h"

#include <QHash>

CommentListModel::CommentListModel(QObject *parent) : QAbstractListModel(parent) {}

CommentListModel::~CommentListModel() = default;

int CommentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CommentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case CommentIdRole:
        return row.comment.id;
    case CommentRole:
        return QVariant::fromValue(row.plain);
    case HasBodyRole:
        return row.comment.body.has_value();
    case DocumentRole:
        return QVariant::fromValue(row.document);
    case MediaContextRole:
        return QVariant::fromValue(row.media);
    default:
        return {};
    }
}

QHash<int, QByteArray> CommentListModel::roleNames() const
{
    return {{CommentIdRole, "commentId"},
            {CommentRole, "comment"},
            {HasBodyRole, "hasBody"},
            {DocumentRole, "document"},
            {MediaContextRole, "mediaContext"}};
}

ADFRenderDocument *CommentListModel::documentAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).document : nullptr;
}

ADFMediaContext *CommentListModel::mediaContextAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).media : nullptr;
}

CommentListModel::Row CommentListModel::makeRow(const JiraComment &comment)
{
    Row row;
    row.comment = comment;
    row.plain = DetailComment::from(comment);
    row.document = new ADFRenderDocument(comment.body, this);
    // Comment pictures draw compact, whatever the description does.
    row.media = ADFMediaContext::forComment(comment, m_attachments, m_client, true, this);
    connect(row.media, &ADFMediaContext::imageRequested, this, &CommentListModel::imageRequested);
    connect(row.media, &ADFMediaContext::videoRequested, this, &CommentListModel::videoRequested);
    return row;
}

void CommentListModel::updateRow(Row &row, const JiraComment &comment)
{
    if (row.comment == comment)
        return;
    row.document->setDocument(comment.body); // equal bodies do not rebuild
    if (row.comment.body != comment.body || row.comment.renderedBody != comment.renderedBody)
        row.media->setMediaIdToAttachmentId(ADFMediaMap::mediaAttachmentMap(comment.body, comment.renderedBody));
    row.comment = comment;
    row.plain = DetailComment::from(comment);
}

void CommentListModel::dropRow(Row &row)
{
    // Delegates may still read them until they go.
    row.document->deleteLater();
    row.media->deleteLater();
    row.document = nullptr;
    row.media = nullptr;
}

void CommentListModel::setComments(const QList<JiraComment> &comments)
{
    const qsizetype kept = m_rows.size();
    bool samePrefix = comments.size() >= kept;
    for (qsizetype i = 0; samePrefix && i < kept; ++i)
        samePrefix = m_rows.at(i).comment.id == comments.at(i).id;

    if (samePrefix) {
        // The same comments, perhaps with new ones after them (a post).
        for (qsizetype i = 0; i < kept; ++i) {
            if (m_rows.at(i).comment == comments.at(i))
                continue;
            updateRow(m_rows[i], comments.at(i));
            emit dataChanged(index(int(i)), index(int(i)), {CommentRole, HasBodyRole});
        }
        if (comments.size() > kept) {
            beginInsertRows(QModelIndex(), int(kept), int(comments.size() - 1));
            for (qsizetype i = kept; i < comments.size(); ++i)
                m_rows.append(makeRow(comments.at(i)));
            endInsertRows();
        }
        return;
    }

    // Another list: rebuild the rows, keeping the objects of comments that
    // come again.
    QHash<QString, qsizetype> oldRows;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        oldRows.insert(m_rows.at(i).comment.id, i);
    beginResetModel();
    QList<Row> rows;
    rows.reserve(comments.size());
    for (const JiraComment &comment : comments) {
        const auto old = oldRows.find(comment.id);
        if (old != oldRows.end() && m_rows.at(*old).document) {
            Row row = m_rows.at(*old);
            m_rows[*old].document = nullptr; // taken
            updateRow(row, comment);
            rows.append(row);
        } else {
            rows.append(makeRow(comment));
        }
    }
    QList<Row> dropped;
    for (const Row &row : std::as_const(m_rows)) {
        if (row.document)
            dropped.append(row);
    }
    m_rows = std::move(rows);
    endResetModel();
    // Only once the views have released their delegates: those go first.
    for (Row &row : dropped)
        dropRow(row);
}

void CommentListModel::setAttachments(const QList<JiraAttachment> &attachments)
{
    if (m_attachments == attachments)
        return;
    m_attachments = attachments;
    for (const Row &row : std::as_const(m_rows))
        row.media->setAttachments(attachments);
}

void CommentListModel::setApiClient(JiraAPIClient *client)
{
    if (m_client == client)
        return;
    m_client = client;
    for (const Row &row : std::as_const(m_rows))
        row.media->setApiClient(client);
}
