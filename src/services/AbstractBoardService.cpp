#include "services/AbstractBoardService.h"

#include "services/ServiceLogging.h"

#include <QSet>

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
    for (const auto &column : columns) {
        BoardColumn built;
        built.id = column.name;
        built.name = column.name;
        QSet<QString> statusIds;
        for (const auto &status : column.statuses) {
            if (!statusIds.contains(status.id)) {
                statusIds.insert(status.id);
                built.statusIds.append(status.id);
            }
        }
        qCDebug(lcBoardService, "Looking for issues with status IDs in column '%s': %s", qUtf8Printable(column.name),
                qUtf8Printable(built.statusIds.join(QStringLiteral(", "))));
        for (const JiraIssue &issue : issues) {
            const auto &status = issue.fields().status;
            if (!status) {
                qCDebug(lcBoardService, "Issue %s has no status", qUtf8Printable(issue.key()));
                continue;
            }
            if (statusIds.contains(status->id)) {
                built.issues.append(issue);
                qCDebug(lcBoardService, "Issue %s with status '%s' (id: %s) matches column '%s'",
                        qUtf8Printable(issue.key()), qUtf8Printable(status->name), qUtf8Printable(status->id),
                        qUtf8Printable(column.name));
            }
        }
        qCDebug(lcBoardService, "Column '%s' matched %lld issues", qUtf8Printable(column.name),
                static_cast<long long>(built.issues.size()));
        built.minLimit = column.min;
        built.maxLimit = column.max;
        result.append(std::move(built));
    }
    return result;
}
