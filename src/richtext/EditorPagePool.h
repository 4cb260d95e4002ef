#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class TipTapCoordinator;

// The editor pages of the signed-in session, kept loaded between editors.
// Loading a page (the web engine, its process, the editor bundle, the web
// channel) takes a second or more; a loaded page takes a new document at
// once. So one page is made ahead, when the app is idle, and waits hidden
// under `host`; an editor view takes it with acquire() and gives it back
// when it goes; a page that comes back is emptied and waits for the next
// editor. At most `maxIdle` pages wait; the others are dropped.
//
// Pages are made and kept only while a session is active: ending it drops
// the waiting pages, then the pages still in views when those views go, and
// the profile they ran in.
class EditorPagePool : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")
    // The hidden item of the main window the waiting pages live under; no
    // page is made ahead without one.
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)
    // Waiting pages, and how many of them are loaded and ready.
    Q_PROPERTY(int idleCount READ idleCount NOTIFY idleChanged)
    Q_PROPERTY(int readyCount READ readyCount NOTIFY idleChanged)
public:
    static constexpr int maxIdle = 2;

    explicit EditorPagePool(QObject *parent = nullptr);
    ~EditorPagePool() override;

    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);
    int idleCount() const { return int(m_idle.size()); }
    int readyCount() const;
    // Pages made so far (made ahead or on demand).
    int createdCount() const { return m_created; }
    bool isActive() const { return m_active; }

    // A session starts (true) or ends (false). Ending it drops the waiting
    // pages at once; pages in views are emptied of the user search and
    // dropped when their views go.
    void setActive(bool active);

    // Makes a page ahead unless one waits already or an editor holds one (or
    // there is no session, no host, or no bundled page). While the user
    // works (input less than quietInputMs ago) it waits for a pause first:
    // starting the web engine holds the main thread for a moment, which
    // would show.
    Q_INVOKABLE void warmUp();
    static constexpr qint64 quietInputMs = 1000;
    // Milliseconds since the user's last input (none given: always quiet).
    void setInputAge(std::function<qint64()> inputAge) { m_inputAge = std::move(inputAge); }
    // A page for the editor view `owner`: a waiting one (loaded ones first)
    // or a new one, shown in `owner` at its size. Null without a session or
    // a bundled page: the view then makes a page of its own. The page comes
    // back when `owner` is destroyed, or earlier through release().
    Q_INVOKABLE QQuickItem *acquire(QQuickItem *owner);
    // Takes a page back from its view: detached, emptied, and waiting again
    // (or dropped). Pages not handed out by this pool are left alone.
    Q_INVOKABLE void release(QQuickItem *page);

    static TipTapCoordinator *coordinatorOf(QQuickItem *page);

signals:
    void hostChanged();
    void idleChanged();

private:
    struct Lease
    {
        QPointer<QQuickItem> owner;
        QList<QMetaObject::Connection> connections;
    };

    QQuickItem *createPage(QQmlEngine *engine, QQuickItem *parentItem);
    QObject *profile(QQmlEngine *engine);
    void drop(QQuickItem *page);
    void pageGone(QObject *page);
    void dropProfileWhenUnused();

    QPointer<QQuickItem> m_host;
    QList<QPointer<QQuickItem>> m_idle;
    QHash<QObject *, Lease> m_leases;
    QList<QObject *> m_pages;
    QPointer<QObject> m_profile;
    bool m_active = false;
    int m_created = 0;
    std::function<qint64()> m_inputAge;
    QTimer *m_afterPause = nullptr;
};
