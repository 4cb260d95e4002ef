#include "services/UploadStatus.h"

#include "core/FileSizeText.h"

#include <QPointer>

#include <algorithm>

UploadStatus::UploadStatus(QObject *parent) : QObject(parent)
{
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(showAfter);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        if (!m_active || m_shown)
            return;
        m_shown = true;
        emit changed();
    });
}

double UploadStatus::fraction() const
{
    if (m_total <= 0)
        return 0.0;
    return std::clamp(double(m_sent) / double(m_total), 0.0, 1.0);
}

qint64 UploadStatus::sentBytes() const
{
    return std::min(m_fileBytes, qint64(fraction() * double(m_fileBytes)));
}

QString UploadStatus::text() const
{
    if (!m_active)
        return QString();
    const QString file = m_count > 1 ? tr("%1 (%2 of %3)").arg(m_fileName).arg(m_number).arg(m_count) : m_fileName;
    if (m_waiting)
        return tr("Waiting to send %1 again: the site asked Tavolin to slow down").arg(file);
    return tr("Uploading %1: %2 of %3").arg(file, FileSizeText::of(sentBytes()), FileSizeText::of(m_fileBytes));
}

void UploadStatus::begin(const QString &issueKey, const QString &fileName, qint64 fileBytes, int number, int count)
{
    if (!m_active) {
        m_active = true;
        m_showTimer.start();
    }
    m_issueKey = issueKey;
    m_fileName = fileName;
    m_fileBytes = fileBytes;
    m_sent = 0;
    m_total = 0;
    m_waiting = false;
    m_number = number;
    m_count = count;
    emit changed();
}

void UploadStatus::advance(qint64 sent, qint64 total)
{
    if (!m_active)
        return;
    if (total == uploadWaitsToResend) {
        // The body goes again from its start once the site is ready.
        if (m_waiting)
            return;
        m_waiting = true;
        m_sent = m_total = 0;
        emit changed();
        return;
    }
    if (sent == m_sent && total == m_total && !m_waiting)
        return;
    m_waiting = false;
    m_sent = sent;
    m_total = total;
    emit changed();
}

void UploadStatus::end()
{
    if (!m_active)
        return;
    m_showTimer.stop();
    m_active = false;
    m_shown = false;
    m_issueKey.clear();
    m_fileName.clear();
    m_fileBytes = m_sent = m_total = 0;
    m_waiting = false;
    m_number = m_count = 0;
    emit changed();
}

UploadProgress UploadStatus::progress()
{
    return [status = QPointer<UploadStatus>(this)](qint64 sent, qint64 total) {
        if (status)
            status->advance(sent, total);
    };
}
