#include "services/Jql.h"

#include <QCoreApplication>

#include "model/AgileBoardConfiguration.h"

#include "model/UserFacingError.h"

namespace Jql {

bool isProjectKey(const QString &text)
{
    if (text.isEmpty() || text.size() > 255)
        return false;
    const QChar first = text.front();
    if (first < u'A' || first > u'Z')
        return false;
    for (const QChar c : text) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString stringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default: out += c; break;
        }
    }
    out += u'"';
    return out;
}

QString textPhrase(const QString &text)
{
    QString phrase;
    phrase.reserve(text.size() + 2);
    phrase += u'"';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"')
            phrase += u'\\';
        phrase += c;
    }
    phrase += u'"';
    return stringLiteral(phrase);
}

QString projectValue(const QString &projectKey)
{
    return isProjectKey(projectKey) ? projectKey : stringLiteral(projectKey);
}

bool isNumericId(const QString &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<QString> statusIn(const QStringList &statusIds)
{
    if (statusIds.isEmpty())
        return std::nullopt;
    for (const QString &id : statusIds) {
        if (!isNumericId(id))
            throw UserFacingError(QCoreApplication::translate("Jql", "Invalid status id: %1").arg(stringLiteral(id)));
    }
    return QStringLiteral("status IN (") + statusIds.join(u',') + u')';
}

std::optional<QString> boardColumnStatuses(const AgileBoardConfiguration &configuration)
{
    QStringList statusIds;
    for (const auto &column : configuration.columnConfig.columns) {
        for (const auto &status : column.statuses)
            statusIds.append(status.id);
    }
    return statusIn(statusIds);
}

QString fixVersionEquals(const QString &versionId)
{
    if (!isNumericId(versionId))
        throw UserFacingError(QCoreApplication::translate("Jql", "Invalid version id: %1").arg(stringLiteral(versionId)));
    return QStringLiteral("fixVersion = ") + versionId;
}

QString keysByRank(const QStringList &issueKeys)
{
    QStringList literals;
    literals.reserve(issueKeys.size());
    for (const QString &key : issueKeys)
        literals.append(stringLiteral(key));
    return QStringLiteral("key in (") + literals.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY Rank ASC");
}

} // namespace Jql
