/*
 * Lends web editor pages to views and takes them back for reuse. A page moves between m_idle,
 * where it waits under the host, and m_leases, where it is shown in an owner; m_pages lists both
 * kinds until their destruction. warmUp fills the idle list ahead of need, acquire takes from it
 * or creates a page, and release returns the page or drops it. All pages share one lazily made
 * profile, which goes once the session has ended and the last page is destroyed.
 */
#include "richtext/EditorPagePool.h"

#include "core/ChangeRule.h"
#include "richtext/TipTapCoordinator.h"
#include "richtext/TipTapLogging.h"
#include "richtext/WebEngineSetup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace {

// Both are made from their files, never named as types in a file a window
// loads: a window that only may show an editor loads no web engine.
const QUrl &pageComponentUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Tavolin/richtext/qml/EditorPage.qml"));
    return url;
}

const QUrl &profileComponentUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Tavolin/richtext/qml/EditorProfile.qml"));
    return url;
}

} // namespace

EditorPagePool::EditorPagePool(QObject *parent)
    : QObject(parent)
{
}

EditorPagePool::~EditorPagePool()
{
    // Pages outliving the pool (in views still shown) must not call back.
    for (QObject *page : std::as_const(m_pages))
        disconnect(page, nullptr, this, nullptr);
    // These connections have the page as their context, so the loop above does not cut them, yet
    // the destroyed handler captures this pool.
    for (const Lease &lease : std::as_const(m_leases))
        for (const QMetaObject::Connection &connection : lease.connections)
            disconnect(connection);
}

void EditorPagePool::setHost(QQuickItem *host)
{
    assignChanged(this, m_host, host, &EditorPagePool::hostChanged);
}

int EditorPagePool::readyCount() const
{
    int ready = 0;
    // A page that has been deleted or has no coordinator counts as not ready.
    for (const QPointer<QQuickItem> &page : m_idle) {
        if (TipTapCoordinator *coordinator = coordinatorOf(page); coordinator && coordinator->pageReady())
            ++ready;
    }
    return ready;
}

TipTapCoordinator *EditorPagePool::coordinatorOf(QQuickItem *page)
{
    return page ? page->property("coordinator").value<TipTapCoordinator *>() : nullptr;
}

void EditorPagePool::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (active)
        return;
    qCDebug(lcTipTapEditor, "Session ended: dropping %d waiting editor pages", int(m_idle.size()));
    // The list is emptied before the pages are dropped, so idleCount is already 0 when idleChanged
    // is emitted.
    const QList<QPointer<QQuickItem>> idle = std::exchange(m_idle, {});
    for (const QPointer<QQuickItem> &page : idle) {
        if (page)
            drop(page);
    }
    // Pages still in views search users no more; they go with their views.
    for (auto it = m_leases.cbegin(); it != m_leases.cend(); ++it) {
        if (TipTapCoordinator *coordinator = coordinatorOf(qobject_cast<QQuickItem *>(it.key())))
            coordinator->setUserService(nullptr);
    }
    emit idleChanged();
    // Pages dropped above are deleted later and still stand in m_pages, so this call acts only if
    // there are none; otherwise pageGone repeats it.
    dropProfileWhenUnused();
}

QObject *EditorPagePool::profile(QQmlEngine *engine)
{
    if (!m_profile) {
        WebEngineSetup::waitForSharedContext();
        QQmlComponent component(engine, profileComponentUrl());
        m_profile = component.create();
        if (!m_profile) {
            qCCritical(lcTipTapEditor, "Could not make the editor pages' profile: %s",
                       qUtf8Printable(component.errorString()));
            return nullptr;
        }
        // C++ ownership keeps the QML garbage collector from deleting the profile while pages use
        // it.
        QQmlEngine::setObjectOwnership(m_profile, QQmlEngine::CppOwnership);
        m_profile->setParent(this);
    }
    return m_profile;
}

QQuickItem *EditorPagePool::createPage(QQmlEngine *engine, QQuickItem *parentItem)
{
    if (!engine)
        return nullptr;
    QObject *pagesProfile = profile(engine);
    if (!pagesProfile)
        return nullptr;
    QQmlComponent component(engine, pageComponentUrl());
    // The smart pointer deletes the object if it turns out not to be a QQuickItem; after the cast
    // succeeds, release() leaves it to its QObject parent.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("profile"), QVariant::fromValue(pagesProfile)}}));
    auto *page = qobject_cast<QQuickItem *>(object.get());
    if (!page) {
        qCCritical(lcTipTapEditor, "Could not make an editor page: %s", qUtf8Printable(component.errorString()));
        return nullptr;
    }
    object.release();
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    // The QObject parent decides lifetime and the parent item only display. With the host as
    // QObject parent, the page outlives the view that shows it.
    page->setParent(m_host ? m_host.data() : parentItem);
    page->setParentItem(parentItem);
    ++m_created;
    m_pages.append(page);
    connect(page, &QObject::destroyed, this, &EditorPagePool::pageGone);
    if (TipTapCoordinator *coordinator = coordinatorOf(page)) {
        // readyCount is notified by idleChanged, so a waiting page that finishes loading must emit
        // it. A leased page is in neither count.
        connect(coordinator, &TipTapCoordinator::pageReadyChanged, this, [this, page] {
            if (m_idle.contains(page))
                emit idleChanged();
        });
    }
    return page;
}

void EditorPagePool::warmUp()
{
    // A page in an editor comes back to wait when the editor goes: a second
    // one made beside it would hold a web engine process (about 90 MB) for
    // an editor that seldom comes.
    if (!m_active || !m_host || !m_idle.isEmpty() || !m_leases.isEmpty() || !TipTapCoordinator::pageAvailable())
        return;
    // With the last input 300 ms ago, the timer runs for 700 ms and then calls warmUp again, which
    // repeats all the checks. A further call meanwhile restarts the same timer.
    if (const qint64 age = m_inputAge ? m_inputAge() : quietInputMs; age < quietInputMs) {
        if (!m_afterPause) {
            m_afterPause = new QTimer(this);
            m_afterPause->setSingleShot(true);
            connect(m_afterPause, &QTimer::timeout, this, &EditorPagePool::warmUp);
        }
        m_afterPause->start(int(quietInputMs - age));
        return;
    }
    QQuickItem *page = createPage(qmlEngine(m_host), m_host);
    if (!page)
        return;
    qCDebug(lcTipTapEditor, "Editor page made ahead");
    m_idle.append(page);
    emit idleChanged();
}

QQuickItem *EditorPagePool::acquire(QQuickItem *owner)
{
    if (!owner || !m_active || !TipTapCoordinator::pageAvailable())
        return nullptr;
    // Entries of deleted pages are null; takeFirst below could return one and the view would get
    // no page.
    m_idle.removeAll(QPointer<QQuickItem>());
    QQuickItem *page = nullptr;
    // A loaded page first, else the one loading the longest.
    for (qsizetype i = 0; i < m_idle.size() && !page; ++i) {
        if (TipTapCoordinator *coordinator = coordinatorOf(m_idle.at(i)); coordinator && coordinator->pageReady())
            page = m_idle.takeAt(i);
    }
    if (!page && !m_idle.isEmpty())
        page = m_idle.takeFirst();
    if (page)
        emit idleChanged();
    else
        page = createPage(qmlEngine(owner), owner);
    if (!page)
        return nullptr;

    page->setParentItem(owner);
    page->setPosition(QPointF(0, 0));
    page->setSize(owner->size());
    page->setVisible(true);
    Lease lease;
    lease.owner = owner;
    // The page is the context object, so these handlers end with it.
    lease.connections.append(connect(owner, &QQuickItem::widthChanged, page, [page, owner] { page->setWidth(owner->width()); }));
    lease.connections.append(connect(owner, &QQuickItem::heightChanged, page, [page, owner] { page->setHeight(owner->height()); }));
    // The view's items are gone by then; the page, a child of the host,
    // is not.
    lease.connections.append(connect(owner, &QObject::destroyed, page, [this, page] { release(page); }));
    m_leases.insert(page, lease);
    return page;
}

void EditorPagePool::release(QQuickItem *page)
{
    const auto lease = m_leases.constFind(page);
    if (lease == m_leases.cend())
        return;
    // Without this, the former owner would go on resizing a page that another view may hold by
    // then.
    for (const QMetaObject::Connection &connection : lease->connections)
        disconnect(connection);
    m_leases.erase(lease);
    if (TipTapCoordinator *coordinator = coordinatorOf(page))
        coordinator->detach();
    // The page must belong to the host's QML engine to wait under it. With two pages waiting
    // already, a third one coming back is dropped.
    const bool keep = m_active && m_host && m_idle.size() < maxIdle && qmlEngine(page) == qmlEngine(m_host);
    if (!keep) {
        drop(page);
        return;
    }
    // A page made while there was no host is a QObject child of its view; moving it to the host
    // keeps it from being deleted with that view.
    page->setParent(m_host);
    page->setParentItem(m_host);
    m_idle.append(page);
    emit idleChanged();
}

void EditorPagePool::drop(QQuickItem *page)
{
    // The page leaves the scene at once but is deleted from the event loop; pageGone then updates
    // the lists.
    page->setParentItem(nullptr);
    page->deleteLater();
}

void EditorPagePool::pageGone(QObject *page)
{
    // The page is being destroyed, so its address serves only as a key and its item functions must
    // not be called.
    m_pages.removeAll(page);
    m_leases.remove(page);
    const qsizetype idle = m_idle.size();
    // Guarded pointers to the dying page may already read as null, so null entries are removed as
    // well as matching ones.
    m_idle.removeAll(QPointer<QQuickItem>());
    m_idle.removeIf([page](const QPointer<QQuickItem> &entry) { return entry.data() == page; });
    if (m_idle.size() != idle)
        emit idleChanged();
    dropProfileWhenUnused();
}

void EditorPagePool::dropProfileWhenUnused()
{
    // The profile must outlive its pages. If a new session starts before the last old page goes,
    // the profile is kept for it.
    if (m_active || !m_pages.isEmpty() || !m_profile)
        return;
    m_profile->deleteLater();
    m_profile = nullptr;
}
