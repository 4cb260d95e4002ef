#include "services/RankIssuesResponse.h"

#include <QCoreApplication>
#include <QJsonObject>

QList<RankIssuesResponse::Entry> RankIssuesResponse::failures() const
{
    QList<Entry> out;
    for (const Entry &entry : entries) {
        if (entry.status && (*entry.status < 200 || *entry.status > 299))
            out.append(entry);
    }
    return out;
}

QString RankIssuesResponse::failureMessage() const
{
    QStringList parts;
    for (const Entry &entry : failures()) {
        QString part = entry.issueKey.value_or(QCoreApplication::translate("RankIssuesResponse", "issue"));
        const QStringList errors = entry.errors.value_or(QList<QString>{});
        part += QStringLiteral(": ")
            + (errors.isEmpty() ? QCoreApplication::translate("RankIssuesResponse", "not ranked (status %1)").arg(*entry.status)
                                : errors.join(QStringLiteral(". ")));
        parts.append(part);
    }
    if (parts.isEmpty())
        return QCoreApplication::translate("RankIssuesResponse", "Jira did not rank every issue.");
    return parts.join(QStringLiteral("; "));
}

template<>
RankIssuesResponse decodeJson<RankIssuesResponse>(const QByteArray &json)
{
    RankIssuesResponse response;
    if (json.trimmed().isEmpty())
        return response;
    const QJsonValue value = JsonDocumentIO::parse(json); // throws on bytes that are not JSON
    const QJsonValue entries = value.toObject().value(QLatin1String("entries"));
    if (!entries.isArray())
        return response;
    const CodingPath root;
    const CodingPath path(root, QLatin1String("entries"));
    qsizetype index = 0;
    for (const QJsonValue &element : entries.toArray()) {
        try {
            response.entries.append(JsonCodec<RankIssuesResponse::Entry>::decode(element, CodingPath(path, index)));
        } catch (const DecodingError &) {
            // An entry of another shape says nothing about the rank.
        }
        ++index;
    }
    return response;
}
