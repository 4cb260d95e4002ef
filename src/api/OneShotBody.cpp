#include "api/OneShotBody.h"

#include <algorithm>
#include <cstring>

OneShotBody::OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

OneShotBody::OneShotBody(QObject *parent) : QIODevice(parent)
{
    open(QIODevice::ReadOnly);
}

void OneShotBody::fail(const QString &why)
{
    if (!m_failure.isEmpty())
        return;
    m_failure = why;
    setErrorString(why);
    emit failed();
}

bool OneShotBody::reset()
{
    // An empty body (a DELETE) is never read, so nothing tells whether its
    // request went out: it never rewinds, and a resend of it fails.
    if (m_wasRead || m_bytes.isEmpty())
        return false;
    m_position = 0;
    return true;
}

qint64 OneShotBody::bytesAvailable() const
{
    return (m_bytes.size() - m_position) + QIODevice::bytesAvailable();
}

bool OneShotBody::atEnd() const
{
    return m_position >= m_bytes.size() && QIODevice::bytesAvailable() == 0;
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_position);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_bytes.constData() + m_position, size_t(count));
    m_position += count;
    m_wasRead = true;
    return count;
}

qint64 OneShotBody::writeData(const char *, qint64)
{
    return -1;
}
