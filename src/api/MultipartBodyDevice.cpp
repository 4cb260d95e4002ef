#include "api/MultipartBodyDevice.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

MultipartBodyDevice::MultipartBodyDevice(QByteArray head, QByteArray tail, QObject *parent)
    : OneShotBody(parent), m_head(std::move(head)), m_tail(std::move(tail))
{
}

MultipartBodyDevice *MultipartBodyDevice::open(QByteArray head, const QString &filePath, QByteArray tail,
                                               QString *error, QObject *parent)
{
    auto *body = new MultipartBodyDevice(std::move(head), std::move(tail), parent);
    body->m_file.setFileName(filePath);
    if (!QFileInfo(filePath).isFile() || !body->m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = body->m_file.errorString();
        delete body;
        return nullptr;
    }
    body->m_fileSize = body->m_file.size();
    return body;
}

qint64 MultipartBodyDevice::bytesAvailable() const
{
    return (size() - m_position) + QIODevice::bytesAvailable();
}

bool MultipartBodyDevice::atEnd() const
{
    return m_position >= size() && QIODevice::bytesAvailable() == 0;
}

bool MultipartBodyDevice::reset()
{
    // Unread, nothing can have reached the server, so it may start over.
    if (wasRead() || !failure().isEmpty())
        return false;
    m_position = 0;
    return m_file.seek(0);
}

qint64 MultipartBodyDevice::readData(char *data, qint64 maxSize)
{
    if (!failure().isEmpty())
        return 0; // the send is being given up
    qint64 written = 0;
    const auto copy = [&](const QByteArray &bytes, qint64 offset) {
        const qint64 count = std::min<qint64>(maxSize - written, bytes.size() - offset);
        std::memcpy(data + written, bytes.constData() + offset, size_t(count));
        written += count;
        m_position += count;
    };
    const qint64 fileStart = m_head.size();
    const qint64 tailStart = fileStart + m_fileSize;
    if (written < maxSize && m_position < fileStart)
        copy(m_head, m_position);
    while (written < maxSize && m_position >= fileStart && m_position < tailStart) {
        const qint64 wanted = std::min(maxSize - written, tailStart - m_position);
        const qint64 got = m_file.read(data + written, wanted);
        if (got <= 0) {
            // Shorter than when the upload began (or unreadable now): what
            // went out so far is no whole body, and the rest can't follow.
            fail(got < 0 ? m_file.errorString() : tr("The file got shorter while it was being sent."));
            break;
        }
        written += got;
        m_position += got;
    }
    if (written < maxSize && m_position >= tailStart && m_position < size())
        copy(m_tail, m_position - tailStart);
    if (written > 0)
        markRead();
    return written;
}
