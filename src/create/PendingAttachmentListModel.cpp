#include "create/PendingAttachmentListModel.h"

#include "create/AttachmentFileReader.h"
#include "create/CreateLogging.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

namespace {

// Pictures above this size show their file-type icon instead of a preview.
constexpr qsizetype maxPreviewBytes = 8 * 1000 * 1000;

} // namespace

PendingAttachmentListModel::PendingAttachmentListModel(QObject *parent) : QAbstractListModel(parent) {}

int PendingAttachmentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PendingAttachmentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_attachments.size())
        return {};
    const PendingAttachment &attachment = m_attachments.at(index.row());
    switch (role) {
    case AttachmentIdRole:
        return attachment.id.toString(QUuid::WithoutBraces);
    case FilenameRole:
        return attachment.filename;
    case SizeTextRole:
        return AttachmentFileReader::sizeText(attachment.data.size());
    case MimeTypeRole:
        return attachment.mimeType.value_or(QString());
    case PreviewSourceRole: {
        if (!attachment.previewImage || attachment.previewImage->size() > maxPreviewBytes)
            return QString();
        // Only bytes that really decode as a picture get a preview.
        if (QImage::fromData(*attachment.previewImage).isNull())
            return QString();
        return QStringLiteral("data:%1;base64,").arg(attachment.mimeType.value_or(QStringLiteral("image/png")))
            + QString::fromLatin1(attachment.previewImage->toBase64());
    }
    case IconNameRole:
        return AttachmentFileReader::iconName(attachment.filename);
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingAttachmentListModel::roleNames() const
{
    return {
        {AttachmentIdRole, "attachmentId"}, {FilenameRole, "filename"},
        {SizeTextRole, "sizeText"},         {MimeTypeRole, "mimeType"},
        {PreviewSourceRole, "previewSource"}, {IconNameRole, "iconName"},
    };
}

void PendingAttachmentListModel::append(const PendingAttachment &attachment)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_attachments.append(attachment);
    endInsertRows();
    emit countChanged();
}

QCoro::Task<void> PendingAttachmentListModel::addFiles(QList<QUrl> urls)
{
    QPointer<PendingAttachmentListModel> self(this);
    QStringList problems;
    try {
        for (const QUrl &url : urls) {
            auto reading = AttachmentFileReader::read(url);
            AttachmentFileReader::Outcome outcome = co_await reading;
            if (!self)
                co_return;
            if (outcome.attachment)
                append(*outcome.attachment);
            else
                problems.append(outcome.problem);
        }
    } catch (const std::exception &e) {
        qCWarning(lcCreateIssueViewModel, "File import failed: %s", e.what());
        if (!self)
            co_return;
        problems.append(tr("Some files could not be added. Try adding them again."));
    }
    if (!problems.isEmpty())
        setProblem(problems.join(QLatin1Char(' ')));
    emit filesAdded();
}

void PendingAttachmentListModel::addFileUrls(const QList<QUrl> &urls)
{
    setProblem(QString());
    addFiles(urls);
}

void PendingAttachmentListModel::addDroppedUrls(const QVariantList &urls)
{
    QList<QUrl> list;
    for (const QVariant &url : urls)
        list.append(url.toUrl());
    addFileUrls(list);
}

bool PendingAttachmentListModel::pasteFromClipboard()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    bool used = false;
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) {
            append(AttachmentFileReader::pastedImage(png, QDateTime::currentMSecsSinceEpoch() / 1000.0));
            used = true;
        }
    }
    if (mime->hasUrls()) {
        QList<QUrl> files;
        for (const QUrl &url : mime->urls()) {
            if (url.isLocalFile())
                files.append(url);
        }
        if (!files.isEmpty()) {
            addFileUrls(files);
            used = true;
        }
    }
    return used;
}

void PendingAttachmentListModel::removeAttachment(const QString &attachmentId)
{
    const QUuid id(attachmentId);
    for (qsizetype row = m_attachments.size() - 1; row >= 0; --row) {
        if (m_attachments.at(row).id != id)
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_attachments.removeAt(row);
        endRemoveRows();
    }
    emit countChanged();
}

void PendingAttachmentListModel::setProblem(const QString &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}
