#include "services/AbstractBoardService.h"

#include "services/ServiceLogging.h"

#include <QHash>

QList<BoardColumn> AbstractBoardService::buildColumns(const AgileBoardConfiguration &configuration,
                                                      const QList<JiraIssue> &issues) const
{
    const auto &columns = configuration.columnConfig.columns;
    qCDebug(lcBoardService, "Building %lld columns from config", static_cast<long long>(columns.size()));
    if (lcBoardService().isDebugEnabled()) {
        for (const auto &column : columns) {
            QStringList ids;
            for (const auto &status : column.statuses)
                ids << status.id;
            qCDebug(lcBoardService, "Column '%s' has status IDs: %s", qUtf8Printable(column.name),
                    qUtf8Printable(ids.join(QStringLiteral(", "))));
        }
    }

    QList<BoardColumn> result;
    result.reserve(columns.size());
    // The columns listing each status: one pass over the issues fills them all.
    QHash<QString, QList<qsizetype>> columnsOfStatus;
    for (const auto &column : columns) {
        BoardColumn built;
        built.id = column.name;
        built.name = column.name;
        for (const auto &status : column.statuses) {
            if (!built.statusIds.contains(status.id)) {
                built.statusIds.append(status.id);
                columnsOfStatus[status.id].append(result.size());
            }
        }
        qCDebug(lcBoardService, "Looking for issues with status IDs in column '%s': %s", qUtf8Printable(column.name),
                qUtf8Printable(built.statusIds.join(QStringLiteral(", "))));
        built.minLimit = column.min;
        built.maxLimit = column.max;
        result.append(std::move(built));
    }
    for (const JiraIssue &issue : issues) {
        const auto &status = issue.fields().status;
        if (!status) {
            qCDebug(lcBoardService, "Issue %s has no status", qUtf8Printable(issue.key()));
            continue;
        }
        const auto found = columnsOfStatus.constFind(status->id);
        if (found == columnsOfStatus.cend())
            continue;
        for (const qsizetype c : *found) {
            result[c].issues.append(issue);
            qCDebug(lcBoardService, "Issue %s with status '%s' (id: %s) matches column '%s'",
                    qUtf8Printable(issue.key()), qUtf8Printable(status->name), qUtf8Printable(status->id),
                    qUtf8Printable(result.at(c).name));
        }
    }
    for (const BoardColumn &built : std::as_const(result)) {
        qCDebug(lcBoardService, "Column '%s' matched %lld issues", qUtf8Printable(built.name),
                static_cast<long long>(built.issues.size()));
    }
    return result;
}
