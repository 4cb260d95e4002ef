#pragma once

#include "model/JiraAttachment.h"
#include "richtext/ADFMediaContext.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

// The state behind one media tile: which attachment a media node stands for,
// which tile it takes (image, video, file), the image tile's size and its
// thumbnail, downloaded once through the API client. A failed or unusable
// thumbnail turns the image tile into a file tile for the tile's life.
// Destroying the tile aborts a running download.
class ADFMediaTile : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString mediaId READ mediaId WRITE setMediaId NOTIFY inputChanged)
    Q_PROPERTY(QVariant nodeWidth READ nodeWidth WRITE setNodeWidth NOTIFY inputChanged)
    Q_PROPERTY(QVariant nodeHeight READ nodeHeight WRITE setNodeHeight NOTIFY inputChanged)
    Q_PROPERTY(ADFMediaContext *context READ context WRITE setContext NOTIFY inputChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY attachmentChanged)
    Q_PROPERTY(QString attachmentId READ attachmentId NOTIFY attachmentChanged)
    Q_PROPERTY(QString filename READ filename NOTIFY attachmentChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY attachmentChanged)
    Q_PROPERTY(qreal displayWidth READ displayWidth NOTIFY attachmentChanged)
    Q_PROPERTY(qreal displayHeight READ displayHeight NOTIFY attachmentChanged)
    Q_PROPERTY(QSizeF thumbnailSize READ thumbnailSize NOTIFY thumbnailChanged)
    Q_PROPERTY(QImage thumbnail READ thumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY thumbnailChanged)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY thumbnailChanged)

public:
    enum Kind { None, Image, Video, File };
    Q_ENUM(Kind)

    struct ImageBox
    {
        qreal width = 0;
        qreal height = 0;
        qreal maxHeight = 0; // the thumbnail may grow to 1.5 × height
    };

    explicit ADFMediaTile(QObject *parent = nullptr);
    ~ADFMediaTile() override;

    QString mediaId() const { return m_mediaId; }
    void setMediaId(const QString &id);
    QVariant nodeWidth() const { return m_nodeWidth; }
    void setNodeWidth(const QVariant &width);
    QVariant nodeHeight() const { return m_nodeHeight; }
    void setNodeHeight(const QVariant &height);
    ADFMediaContext *context() const { return m_context; }
    void setContext(ADFMediaContext *context);

    Kind kind() const { return m_kind; }
    QString attachmentId() const { return m_attachment ? m_attachment->id : QString(); }
    QString filename() const { return m_attachment ? m_attachment->filename : QString(); }
    QString sizeText() const;
    qreal displayWidth() const { return box().width; }
    qreal displayHeight() const { return box().height; }
    QSizeF thumbnailSize() const;
    QImage thumbnail() const { return m_thumbnail; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }

    // Image tile clicks open the lightbox, video tiles the player (both
    // through the context's owner); file tiles open the content address.
    Q_INVOKABLE void activate();
    Q_INVOKABLE bool openInDefaultApp();

    void classBegin() override;
    void componentComplete() override;

    // The tile kind for a MIME type: "image/…", "video/…", else a file.
    static Kind kindForMimeType(const std::optional<QString> &mimeType);
    // At most 400 wide (200 when compact) and no wider than the node says;
    // the height keeps the node's proportions, else 240.
    static ImageBox imageBox(std::optional<double> width, std::optional<double> height, bool compact);

signals:
    void inputChanged();
    void attachmentChanged();
    void thumbnailChanged();

private:
    ImageBox box() const;
    void resolve();
    QCoro::Task<void> loadThumbnail();

    QString m_mediaId;
    QVariant m_nodeWidth;
    QVariant m_nodeHeight;
    QPointer<ADFMediaContext> m_context;
    std::optional<JiraAttachment> m_attachment;
    Kind m_kind = None;
    QImage m_thumbnail;
    bool m_loading = false;
    bool m_failed = false;
    bool m_complete = true;
};
