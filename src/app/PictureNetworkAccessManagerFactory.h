#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QNetworkAccessManager>

// The network access of QML pictures (avatars, issue-type and priority
// icons): plain requests without the app's credentials or cookies, https
// only (plain http only to this machine, and only when the Jira gateway is
// this machine, as with the sandbox), redirects only to equally safe
// addresses, and replies larger than a few megabytes cut off. Decoded
// pictures are kept in memory by the QML image cache; nothing is written to
// disk.
class PictureNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit PictureNetworkAccessManagerFactory(bool allowLoopbackHttp) : m_allowLoopbackHttp(allowLoopbackHttp) {}

    QNetworkAccessManager *create(QObject *parent) override;

    // Whether a picture may be fetched from this address.
    static bool isAllowed(const QUrl &url, bool allowLoopbackHttp);
    // The largest picture reply read, in bytes.
    static constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;

private:
    bool m_allowLoopbackHttp;
};
