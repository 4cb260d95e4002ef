#include "app/PictureNetworkAccessManager.h"

#include "app/AppLogging.h"
#include "app/PictureNetworkAccessManagerFactory.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Keeps no cookies: pictures are fetched without anything of the session.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

PictureNetworkAccessManager::PictureNetworkAccessManager(bool allowLoopbackHttp, QObject *parent)
    : QNetworkAccessManager(parent), m_allowLoopbackHttp(allowLoopbackHttp)
{
    setCookieJar(new NoCookies(this));
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    setStrictTransportSecurityEnabled(true);
}

QNetworkReply *PictureNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    QNetworkRequest plain(request.url());
    plain.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    plain.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    plain.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    plain.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    plain.setTransferTimeout(30000);
    const bool allowed = operation == GetOperation
        && PictureNetworkAccessManagerFactory::isAllowed(request.url(), m_allowLoopbackHttp);
    if (!allowed) {
        qCWarning(lcUi, "Picture address refused: %s", qUtf8Printable(request.url().toDisplayString()));
        // An address that never loads: the view keeps its placeholder.
        QNetworkRequest refused(QUrl(QStringLiteral("tavolin-refused:picture")));
        return QNetworkAccessManager::createRequest(GetOperation, refused, nullptr);
    }
    Q_UNUSED(outgoingData);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(GetOperation, plain, nullptr);
    QPointer<QNetworkReply> guard(reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [guard](qint64 received, qint64 total) {
        if (guard && (received > PictureNetworkAccessManagerFactory::maxReplyBytes
                      || total > PictureNetworkAccessManagerFactory::maxReplyBytes))
            guard->abort();
    });
    return reply;
}
