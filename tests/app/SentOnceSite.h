#pragma once

// What the sandbox site holds, read and changed by hand, for the tests of
// changes whose answer is lost.

#include "support/SignedInApp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <algorithm>
#include <memory>

namespace sentonce {

inline JiraSite *site(SignedInApp &signedIn)
{
    return signedIn.sandbox.site(signedIn.sandbox.cloudId());
}

// How many of the site's comments on `key` hold `text`.
inline int commentsOnSiteWith(SignedInApp &signedIn, const QString &key, const QString &text)
{
    const QJsonArray comments =
        site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("comment")][QStringLiteral("comments")]
            .toArray();
    return int(std::count_if(comments.cbegin(), comments.cend(), [&](const QJsonValue &comment) {
        return QString::fromUtf8(QJsonDocument(comment[QStringLiteral("body")].toObject()).toJson()).contains(text);
    }));
}

// Deletes the issue on the site as another user would, over HTTP.
inline bool deleteOnSite(SignedInApp &signedIn, const QString &key)
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/%1/rest/api/3/issue/%2").arg(signedIn.sandbox.cloudId(), key));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.deleteResource(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(loadTimeoutMs) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
}

// Archives the issue on the site as another user would, over HTTP.
inline bool archiveOnSite(SignedInApp &signedIn, const QString &key)
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/%1/rest/api/3/issue/archive").arg(signedIn.sandbox.cloudId()));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("issueIdsOrKeys"), QJsonArray{key}}}).toJson();
    std::unique_ptr<QNetworkReply> reply(network.put(request, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(loadTimeoutMs) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
           && signedIn.sandbox.site(signedIn.sandbox.cloudId())->isArchived(key);
}

// The names of the files the site holds on `key`, in order.
inline QStringList filesOnSite(SignedInApp &signedIn, const QString &key)
{
    QStringList names;
    const QJsonArray files = site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray();
    for (const QJsonValue &file : files)
        names.append(file[QStringLiteral("filename")].toString());
    return names;
}

} // namespace sentonce
