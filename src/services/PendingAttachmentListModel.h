#pragma once

#include <QtQml/qqmlregistration.h>

#include "services/PendingAttachment.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

// Files chosen for upload, in the order they were added, and the ways to add
// them: picked or dropped file URLs (read on a worker thread, see
// AttachmentFileReader) and the clipboard (a picture as PNG, file URLs).
// A file that cannot be taken leaves a one-sentence `problem`. The create
// sheet and the detail panel's picker (AttachmentPickerView) both show one.
class PendingAttachmentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the view model that uploads the files")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)

public:
    enum Role {
        AttachmentIdRole = Qt::UserRole + 1,
        FilenameRole,
        SizeTextRole,
        MimeTypeRole,
        PreviewImageRole, // the picture, made small for a tile; null when none
        IconNameRole,
    };

    explicit PendingAttachmentListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PendingAttachment> &attachments() const { return m_attachments; }
    int count() const { return int(m_attachments.size()); }
    const QString &problem() const { return m_problem; }

    void append(const PendingAttachment &attachment);
    // Puts `files` in place of the whole list.
    void setAttachments(const QList<PendingAttachment> &files);
    // Whether files are still being read (they join the list when read).
    bool isReading() const { return m_reading > 0; }
    // Reads each file in turn and appends those that can be taken.
    QCoro::Task<void> addFiles(QList<QUrl> urls);

    Q_INVOKABLE void addFileUrls(const QList<QUrl> &urls);
    // A drop's URLs as QML hands them over (strings or URLs).
    Q_INVOKABLE void addDroppedUrls(const QVariantList &urls);
    // Adds what the clipboard holds: a picture (as PNG) and/or file URLs.
    // Returns whether it held anything usable.
    Q_INVOKABLE bool pasteFromClipboard();
    Q_INVOKABLE void removeAttachment(const QString &attachmentId);

signals:
    void countChanged();
    // Any change of the list: files added, removed or replaced.
    void attachmentsChanged();
    void problemChanged();
    // Emitted when a batch of files has been read (tests wait for it).
    void filesAdded();

private:
    void setProblem(const QString &problem);

    // Decoded tile pictures by attachment id, made when first shown.
    QImage previewOf(const PendingAttachment &attachment) const;

    QList<PendingAttachment> m_attachments;
    mutable QHash<QUuid, QImage> m_previews;
    QString m_problem;
    int m_reading = 0;
};
