#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

// The signed-in account as the settings window shows it, the usage-data
// consent, and the sign-out with its wait for comments being sent. The
// application hands in an adapter over its state.
class SettingsAccount : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the application")
    // "" when no site is connected.
    Q_PROPERTY(QString connectedSiteUrl READ connectedSiteUrl NOTIFY connectionChanged)
    Q_PROPERTY(QString connectedCloudId READ connectedCloudId NOTIFY connectionChanged)
    Q_PROPERTY(bool shareUsageData READ shareUsageData WRITE setShareUsageData NOTIFY shareUsageDataChanged)
    // Comment posts under way: sign-out waits for them rather than drop them.
    Q_PROPERTY(int commentsBeingSent READ commentsBeingSent NOTIFY commentsBeingSentChanged)
    // Sign-out waits for the comments being sent (signOutWhenSent).
    Q_PROPERTY(bool waitingToSignOut READ waitingToSignOut NOTIFY signOutWaitChanged)
    // What a wait came to when it did not end in a sign-out ("" when there
    // is nothing to say).
    Q_PROPERTY(QString signOutWaitOutcome READ signOutWaitOutcome NOTIFY signOutWaitChanged)
public:
    using QObject::QObject;
    ~SettingsAccount() override = default;

    virtual QString connectedSiteUrl() const = 0;
    virtual QString connectedCloudId() const = 0;
    virtual bool shareUsageData() const = 0;
    virtual void setShareUsageData(bool share) = 0;
    virtual int commentsBeingSent() const = 0;
    virtual bool waitingToSignOut() const = 0;
    virtual QString signOutWaitOutcome() const = 0;

    // Something typed or attached is not sent yet.
    Q_INVOKABLE virtual bool hasUnsentWork() const = 0;
    // The same, the comments being sent left out.
    Q_INVOKABLE virtual bool hasUnsentWorkBesidesSending() const = 0;
    Q_INVOKABLE virtual void signOut() = 0;
    Q_INVOKABLE virtual void signOutWhenSent() = 0;
    Q_INVOKABLE virtual void cancelSignOut() = 0;

signals:
    void connectionChanged();
    void shareUsageDataChanged();
    void commentsBeingSentChanged();
    void signOutWaitChanged();
};
