#pragma once

#include <QtQml/qqmlregistration.h>

#include "api/UploadSource.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// The uploads under way, as the detail panel and the create sheet show
// them: which file is going up and how much of it has gone. Nothing shows
// for uploads that end within a moment (`showAfter`); a longer one shows
// from then until the last file is done.
class UploadStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the view model that uploads the files")
    // An upload has been going for longer than a moment.
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    // The issue the files go to.
    Q_PROPERTY(QString issueKey READ issueKey NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    // How much of the file has gone, from 0 to 1.
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    // "Uploading recording.mp4: 12.5 MB of 60.0 MB", with "(2 of 3)" after
    // the name when there are several files; while the site makes it wait
    // to send the file again, that it waits.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The site asked to wait (a rate limit) before the file goes again.
    Q_PROPERTY(bool waiting READ isWaiting NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds showAfter{500};

    explicit UploadStatus(QObject *parent = nullptr);

    bool isShown() const { return m_shown; }
    bool isWaiting() const { return m_waiting; }
    const QString &issueKey() const { return m_issueKey; }
    const QString &fileName() const { return m_fileName; }
    double fraction() const;
    QString text() const;
    // Bytes of the file that have gone.
    qint64 sentBytes() const;
    qint64 fileBytes() const { return m_fileBytes; }

    // File `number` of `count` (from 1) starts going up.
    void begin(const QString &issueKey, const QString &fileName, qint64 fileBytes, int number, int count);
    // The body has gone `sent` bytes of `total` (a body is a little larger
    // than its file); a total of uploadWaitsToResend: the site asked to wait
    // before the body goes again.
    void advance(qint64 sent, qint64 total);
    // The last file is done (or the uploads were given up).
    void end();
    // A progress callback for the upload of the current file; harmless once
    // this status is gone.
    UploadProgress progress();

signals:
    void changed();

private:
    QTimer m_showTimer;
    bool m_active = false;
    bool m_shown = false;
    QString m_issueKey;
    QString m_fileName;
    qint64 m_fileBytes = 0;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    bool m_waiting = false;
    int m_number = 0;
    int m_count = 0;
};
