#pragma once

#include "api/OneShotBody.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A multipart/form-data body with one file part, read from the file as the
// network layer asks for it: the part's head, the file's bytes in the
// chunks asked for, then the part's end and the closing line. Nothing but
// the chunk being sent is in memory, however big the file.
//
// The file's size is taken when the body is opened (it is the request's
// Content-Length); a file that ends sooner fails the body, and bytes it
// gained since are not sent. Like every OneShotBody it never rewinds once
// read, so the request it carries is never sent twice.
class MultipartBodyDevice : public OneShotBody
{
    Q_OBJECT
public:
    // Nothing, with `error` set, when the file can't be opened for reading.
    static MultipartBodyDevice *open(QByteArray head, const QString &filePath, QByteArray tail, QString *error,
                                     QObject *parent = nullptr);

    qint64 size() const override { return m_head.size() + m_fileSize + m_tail.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    bool reset() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    MultipartBodyDevice(QByteArray head, QByteArray tail, QObject *parent);

    QByteArray m_head;
    QFile m_file;
    qint64 m_fileSize = 0;
    QByteArray m_tail;
    qint64 m_position = 0;
};
