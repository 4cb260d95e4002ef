#include "board/MoveIssueError.h"

MoveIssueError::MoveIssueError(Kind kind, QString message, QString issueKey, QString targetColumn,
                               QString underlying)
    : UserFacingError(std::move(message)),
      m_kind(kind),
      m_issueKey(std::move(issueKey)),
      m_targetColumn(std::move(targetColumn)),
      m_underlying(std::move(underlying))
{
}

MoveIssueError MoveIssueError::noValidTransition(const QString &issueKey, const QString &targetColumn)
{
    return MoveIssueError(Kind::NoValidTransition,
                          QStringLiteral("Cannot move ") + issueKey + QStringLiteral(" to ") + targetColumn
                              + QStringLiteral(". No valid workflow transition available."),
                          issueKey, targetColumn, QString());
}

MoveIssueError MoveIssueError::networkError(const std::exception &underlying)
{
    return networkError(describe(underlying));
}

MoveIssueError MoveIssueError::networkError(const QString &underlyingDescription)
{
    return MoveIssueError(Kind::NetworkError,
                          QStringLiteral("Failed to move issue: ") + underlyingDescription, QString(),
                          QString(), underlyingDescription);
}

QString MoveIssueError::describe(const std::exception &error)
{
    return UserFacingError::describe(error);
}
