#include "services/PendingAttachmentListModel.h"

#include "core/ChangeRule.h"
#include "core/FileSizeText.h"
#include "services/AttachmentFileReader.h"
#include "services/ServiceLogging.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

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
        return FileSizeText::of(attachment.byteSize());
    case MimeTypeRole:
        return attachment.mimeType.value_or(QString());
    case PreviewImageRole:
        return previewOf(attachment);
    case IconNameRole:
        return AttachmentFileReader::iconName(attachment.filename);
    default:
        return {};
    }
}

QImage PendingAttachmentListModel::previewOf(const PendingAttachment &attachment) const
{
    const auto cached = m_previews.constFind(attachment.id);
    if (cached != m_previews.constEnd())
        return *cached;
    QImage picture;
    // Only bytes that really decode as a picture get a preview.
    if (attachment.previewImage && attachment.previewImage->size() <= AttachmentFileReader::maxPreviewSourceBytes)
        picture = QImage::fromData(*attachment.previewImage);
    constexpr int side = AttachmentFileReader::previewPixels;
    if (!picture.isNull() && (picture.width() > side || picture.height() > side))
        picture = picture.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_previews.insert(attachment.id, picture);
    return picture;
}

QHash<int, QByteArray> PendingAttachmentListModel::roleNames() const
{
    return {
        {AttachmentIdRole, "attachmentId"}, {FilenameRole, "filename"},
        {SizeTextRole, "sizeText"},         {MimeTypeRole, "mimeType"},
        {PreviewImageRole, "previewImage"}, {IconNameRole, "iconName"},
    };
}

void PendingAttachmentListModel::append(const PendingAttachment &attachment)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_attachments.append(attachment);
    endInsertRows();
    emit countChanged();
    emit attachmentsChanged();
}

void PendingAttachmentListModel::setAttachments(const QList<PendingAttachment> &files)
{
    if (files == m_attachments)
        return;
    const bool countChanges = files.size() != m_attachments.size();
    beginResetModel();
    m_attachments = files;
    m_previews.clear();
    endResetModel();
    if (countChanges)
        emit countChanged();
    emit attachmentsChanged();
}

QCoro::Task<void> PendingAttachmentListModel::addFiles(QList<QUrl> urls)
{
    QPointer<PendingAttachmentListModel> self(this);
    QStringList problems;
    ++m_reading;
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
        qCWarning(lcAttachmentPicker, "File import failed: %s", e.what());
        if (!self)
            co_return;
        problems.append(tr("Some files could not be added. Try adding them again."));
    }
    --m_reading;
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
    bool removed = false;
    for (qsizetype row = m_attachments.size() - 1; row >= 0; --row) {
        if (m_attachments.at(row).id != id)
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_attachments.removeAt(row);
        m_previews.remove(id);
        endRemoveRows();
        removed = true;
    }
    if (!removed)
        return;
    emit countChanged();
    emit attachmentsChanged();
}

void PendingAttachmentListModel::setProblem(const QString &problem)
{
    assignChanged(this, m_problem, problem, &PendingAttachmentListModel::problemChanged);
}
