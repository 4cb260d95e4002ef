/*
 * Fetches the authorize URL and reads the sign-in result from the reply's status and Location
 * header. start() sends the request and its finished handler reports Callback or Failed, while
 * cancel() reports Cancelled. Both go through finish(), where m_done lets only the first outcome
 * out.
 */
#include "auth/RedirectWebAuthSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

RedirectWebAuthSession::RedirectWebAuthSession(QNetworkAccessManager *network, QObject *parent)
    : WebAuthSession(parent), m_network(network)
{
}

void RedirectWebAuthSession::start(const QUrl &authorizeUrl, const QString &callbackScheme)
{
    QNetworkRequest request(authorizeUrl);
    // Following the redirect would consume the 3xx reply whose Location the handler reads.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(60000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply, callbackScheme] {
        reply->deleteLater();
        if (m_done)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP answer came, as when the connection is refused.
        if (!status.isValid()) {
            finish(Outcome::Failed, QUrl(), reply->errorString());
            return;
        }
        const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode);
        const int code = status.toInt();
        // With callbackScheme "app", a 302 to app:done passes; a relative Location has an empty
        // scheme and ends as Failed, like a 200.
        if (code >= 300 && code < 400 && location.isValid()
            && location.scheme().compare(callbackScheme, Qt::CaseInsensitive) == 0) {
            finish(Outcome::Callback, location, QString());
            return;
        }
        finish(Outcome::Failed, QUrl(),
               tr("The sign-in page answered HTTP %1 without returning to the app.").arg(code));
    });
}

void RedirectWebAuthSession::cancel()
{
    if (m_done)
        return;
    // Must precede abort(), which emits finished: the handler then finds m_done set and only
    // releases the reply.
    finish(Outcome::Cancelled, QUrl(), QString());
    if (m_reply)
        m_reply->abort();
}

void RedirectWebAuthSession::finish(Outcome outcome, const QUrl &url, const QString &message)
{
    if (m_done)
        return;
    m_done = true;
    emit completed(outcome, url, message);
}
