#pragma once

#include <QObject>
#include <QUrl>

// One run of the browser sign-in: it shows the authorization server's page
// for the authorize URL and ends with the redirect to the app's callback
// scheme, a cancel, or a failure. It emits completed() at most once.
class WebAuthSession : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Callback, Cancelled, Failed };
    Q_ENUM(Outcome)

    using QObject::QObject;

    // Starts the session. `callbackScheme` is the scheme of the redirect that ends it.
    virtual void start(const QUrl &authorizeUrl, const QString &callbackScheme) = 0;
    // Ends a running session the way a user cancel does.
    virtual void cancel() = 0;

signals:
    // `callbackUrl` is set for Callback, `errorMessage` for Failed.
    void completed(WebAuthSession::Outcome outcome, const QUrl &callbackUrl, const QString &errorMessage);
};
