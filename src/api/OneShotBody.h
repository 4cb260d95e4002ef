#pragma once

#include <QByteArray>
#include <QIODevice>

// The body of a request that must reach the server at most once. Qt's HTTP
// layer sends a request again on its own when the connection closes before
// any reply byte arrives (even after the server read and carried it out);
// to do that it first rewinds the body. This body refuses to rewind once any
// of it was read, so that resend fails (QNetworkReply::ContentReSendError)
// instead of repeating the request. Unread, it rewinds freely: nothing can
// have reached the server then. An empty body never rewinds.
class OneShotBody : public QIODevice
{
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    // Some of the body was handed to the network layer.
    bool wasRead() const { return m_wasRead; }

    bool isSequential() const override { return true; }
    bool reset() override;
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
    bool m_wasRead = false;
};
