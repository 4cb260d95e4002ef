#pragma once

#include <QtQml/qqmlregistration.h>

#include "model/JiraAttachment.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class PrivateTempFolder;

// What a video lightbox plays: the attachment downloaded with the user's
// token and copied into the private folder while the lightbox is open. The
// copy is written only while it is open and removed when it closes.
class VideoLightboxContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the lightbox presenter")

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY stateChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY stateChanged)

public:
    using Downloader = std::function<QCoro::Task<QByteArray>(QUrl)>;

    VideoLightboxContent(JiraAttachment attachment, Downloader downloader, const PrivateTempFolder *folder,
                         QObject *parent = nullptr);
    ~VideoLightboxContent() override;

    QString title() const { return m_attachment.filename; }
    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    QUrl fileUrl() const;
    const QString &filePath() const { return m_filePath; }
    bool isClosed() const { return m_closed; }

    QCoro::Task<void> load();
    // The lightbox went away: nothing more is written; the copy is removed.
    Q_INVOKABLE void close();

signals:
    void stateChanged();

private:
    void finish(bool failed);

    JiraAttachment m_attachment;
    Downloader m_downloader;
    const PrivateTempFolder *m_folder;
    bool m_isLoading = true;
    bool m_loadFailed = false;
    bool m_closed = false;
    QString m_filePath;
};
