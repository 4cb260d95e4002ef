#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

class QNetworkAccessManager;

// The network pictures cards draw (type and priority icons, avatars),
// fetched once per address through the QML engine's access manager and
// decoded once per size: a board draws the same few icons on every card.
// Lives on the GUI thread; painting reads decoded pictures from any thread.
class CardPictureCache : public QObject
{
    Q_OBJECT

public:
    static CardPictureCache *instance();

    // Asks for the picture at `url` decoded to cover (crop) or fit into
    // `pixels`; it is fetched through `manager` when it is not there yet,
    // and `loaded` tells when it is. A failed address is asked again only
    // after a while.
    void request(const QString &url, QSize pixels, bool crop, QNetworkAccessManager *manager);
    // The decoded picture, or null while it loads and when it failed.
    QImage picture(const QString &url, QSize pixels, bool crop) const;

signals:
    void loaded(const QString &url);

private:
    using QObject::QObject;

    struct Source
    {
        enum class State { Loading, Ready, Failed } state = State::Loading;
        QByteArray bytes;
        QDeadlineTimer retryAfter;
        QList<std::pair<QSize, bool>> wanted; // sizes asked for while loading
    };

    static QString keyOf(const QString &url, QSize pixels, bool crop);
    bool decode(const QString &url, const QByteArray &bytes, QSize pixels, bool crop);
    void finish(const QString &url, const QByteArray &bytes, bool ok);

    QHash<QString, Source> m_sources;
    mutable QMutex m_mutex; // guards m_pictures, which painting reads
    QHash<QString, QImage> m_pictures;
};
