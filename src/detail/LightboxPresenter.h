#pragma once

#include <QtQml/qqmlregistration.h>

#include "model/JiraAttachment.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class JiraAPIClient;
Q_MOC_INCLUDE("api/JiraAPIClient.h")
class PrivateTempFolder;
class QQmlEngine;

// Opens image and video attachments large, each in a top-level window sized
// from the screen's available area. There is one window per kind for the
// whole process: a new image replaces the open image window, a video the
// open video window; Escape or the window's close button closes it. The
// windows stay above the window they were opened from.
class LightboxPresenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(JiraAPIClient *apiClient READ apiClient WRITE setApiClient NOTIFY apiClientChanged)
    // The window the lightboxes stay above (their transient parent).
    Q_PROPERTY(QWindow *parentWindow READ parentWindow WRITE setParentWindow NOTIFY parentWindowChanged)

public:
    using Downloader = std::function<QCoro::Task<QByteArray>(QUrl)>;

    explicit LightboxPresenter(QObject *parent = nullptr);

    JiraAPIClient *apiClient() const;
    void setApiClient(JiraAPIClient *client);
    QWindow *parentWindow() const { return m_parentWindow; }
    void setParentWindow(QWindow *window);
    // Tests: the engine windows are made with (else the presenter's own),
    // the download and the folder of video copies.
    void setEngine(QQmlEngine *engine);
    void setDownloader(Downloader downloader);
    void setFolder(const PrivateTempFolder *folder);
    // Off: video windows download and copy but create no media player.
    void setPlaybackEnabled(bool enabled);

    void presentImage(const JiraAttachment &attachment);
    void presentVideo(const JiraAttachment &attachment);

    static QQuickWindow *imageWindow();
    static QQuickWindow *videoWindow();

signals:
    void apiClientChanged();
    void parentWindowChanged();

private:
    QQuickWindow *open(const QString &file, const QVariantMap &properties);
    Downloader downloader() const;

    QPointer<JiraAPIClient> m_apiClient;
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_parentWindow;
    Downloader m_downloader;
    const PrivateTempFolder *m_folder = nullptr;
    bool m_playback = true;
};
