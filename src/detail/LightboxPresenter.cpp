#include "detail/LightboxPresenter.h"

#include "api/JiraAPIClient.h"
#include "core/ChangeRule.h"
#include "detail/DetailLogging.h"
#include "detail/PrivateTempFolder.h"
#include "detail/VideoLightboxContent.h"
#include "services/ServiceSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>

namespace {

QPointer<QQuickWindow> &imageSlot()
{
    static QPointer<QQuickWindow> window;
    return window;
}

QPointer<QQuickWindow> &videoSlot()
{
    static QPointer<QQuickWindow> window;
    return window;
}

void closeSlot(QPointer<QQuickWindow> &slot)
{
    if (QQuickWindow *window = slot.data()) {
        slot.clear();
        window->close();
        window->deleteLater();
    }
}

} // namespace

LightboxPresenter::LightboxPresenter(QObject *parent)
    : QObject(parent)
{
}

JiraAPIClient *LightboxPresenter::apiClient() const
{
    return m_apiClient.data();
}

void LightboxPresenter::setApiClient(JiraAPIClient *client)
{
    assignChanged(this, m_apiClient, client, &LightboxPresenter::apiClientChanged);
}

void LightboxPresenter::setParentWindow(QWindow *window)
{
    assignChanged(this, m_parentWindow, window, &LightboxPresenter::parentWindowChanged);
}

void LightboxPresenter::setEngine(QQmlEngine *engine)
{
    m_engine = engine;
}

void LightboxPresenter::setDownloader(Downloader downloader)
{
    m_downloader = std::move(downloader);
}

void LightboxPresenter::setFolder(const PrivateTempFolder *folder)
{
    m_folder = folder;
}

void LightboxPresenter::setPlaybackEnabled(bool enabled)
{
    m_playback = enabled;
}

QQuickWindow *LightboxPresenter::imageWindow()
{
    return imageSlot().data();
}

QQuickWindow *LightboxPresenter::videoWindow()
{
    return videoSlot().data();
}

LightboxPresenter::Downloader LightboxPresenter::downloader() const
{
    if (m_downloader)
        return m_downloader;
    QPointer<JiraAPIClient> client = m_apiClient;
    return [client](QUrl url) -> QCoro::Task<QByteArray> {
        if (!client)
            throw ServiceSupport::cancelled();
        auto task = client->downloadData(url);
        co_return co_await task;
    };
}

QQuickWindow *LightboxPresenter::open(const QString &file, const QVariantMap &properties)
{
    QQmlEngine *engine = m_engine ? m_engine.data() : qmlEngine(this);
    if (!engine) {
        qCWarning(lcDetailUi, "No QML engine to open a lightbox with");
        return nullptr;
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/detail/qml/") + file));
    QVariantMap initial = properties;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        initial.insert(QStringLiteral("width"), int(area.width() * 0.7));
        initial.insert(QStringLiteral("height"), int(area.height() * 0.8));
        initial.insert(QStringLiteral("x"), area.x() + int(area.width() * 0.15));
        initial.insert(QStringLiteral("y"), area.y() + int(area.height() * 0.1));
    }
    QObject *object = component.createWithInitialProperties(initial, engine->rootContext());
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qCWarning(lcDetailUi, "Could not open a lightbox: %s", qUtf8Printable(component.errorString()));
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // Kept above the main window, as a floating panel of it.
    if (m_parentWindow)
        window->setTransientParent(m_parentWindow);
    return window;
}

void LightboxPresenter::presentImage(const JiraAttachment &attachment)
{
    closeSlot(imageSlot());
    QQuickWindow *window = open(QStringLiteral("ImageLightboxWindow.qml"),
                                {{QStringLiteral("title"), attachment.filename},
                                 {QStringLiteral("source"), attachment.content.value_or(QString())},
                                 {QStringLiteral("apiClient"), QVariant::fromValue(m_apiClient.data())}});
    if (!window)
        return;
    imageSlot() = window;
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible) {
            if (imageSlot() == window)
                imageSlot().clear();
            window->deleteLater();
        }
    });
    window->show();
    window->requestActivate();
}

void LightboxPresenter::presentVideo(const JiraAttachment &attachment)
{
    closeSlot(videoSlot());
    const PrivateTempFolder *folder = m_folder ? m_folder : &PrivateTempFolder::instance();
    auto *content = new VideoLightboxContent(attachment, downloader(), folder);
    QQuickWindow *window = open(QStringLiteral("VideoLightboxWindow.qml"),
                                {{QStringLiteral("title"), attachment.filename},
                                 {QStringLiteral("content"), QVariant::fromValue<QObject *>(content)},
                                 {QStringLiteral("playback"), m_playback}});
    if (!window) {
        delete content;
        return;
    }
    content->setParent(window);
    videoSlot() = window;
    connect(window, &QWindow::visibleChanged, window, [window, content](bool visible) {
        if (!visible) {
            content->close();
            if (videoSlot() == window)
                videoSlot().clear();
            window->deleteLater();
        }
    });
    window->show();
    window->requestActivate();
    content->load();
}
