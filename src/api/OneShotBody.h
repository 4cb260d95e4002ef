#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The body of a request that must reach the server at most once. Qt's HTTP
// layer sends a request again on its own when the connection closes before
// any reply byte arrives (even after the server read and carried it out);
// to do that it first rewinds the body. This body refuses to rewind once any
// of it was read, so that resend fails (QNetworkReply::ContentReSendError)
// instead of repeating the request. Unread, it rewinds freely: nothing can
// have reached the server then. An empty body never rewinds.
//
// This one holds its bytes; a body read from elsewhere as it is sent (a
// file, see MultipartBodyDevice) derives from it and keeps the same rules.
class OneShotBody : public QIODevice
{
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    // Some of the body was handed to the network layer.
    bool wasRead() const { return m_wasRead; }
    // Why the body could not be read to its end; empty while it can. The
    // send is given up then (`failed`): what went out is not a whole body.
    const QString &failure() const { return m_failure; }

    bool isSequential() const override { return true; }
    bool reset() override;
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

signals:
    void failed();

protected:
    // For bodies that bring their own bytes: opened for reading, empty.
    explicit OneShotBody(QObject *parent);

    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

    // Derived bodies: some bytes were handed out, or the rest can't be.
    void markRead() { m_wasRead = true; }
    void fail(const QString &why);

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
    bool m_wasRead = false;
    QString m_failure;
};
