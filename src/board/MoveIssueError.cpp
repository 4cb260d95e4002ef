/*
 * Builds the errors shown when moving or reordering a card fails or ends in doubt. Each factory
 * translates its whole message up front and hands it to the constructor with a Kind, from which
 * title() later picks the heading. For unknown outcomes the sentence is put together by
 * UnconfirmedChangeNote, from what is known about the issue afterwards.
 */
#include "board/MoveIssueError.h"

#include "services/UnconfirmedChangeNote.h"

#include <QCoreApplication>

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
                          QCoreApplication::translate("MoveIssueError", "Cannot move %1 to %2. No valid workflow transition available.")
                              .arg(issueKey, targetColumn),
                          issueKey, targetColumn, QString());
}

MoveIssueError MoveIssueError::networkError(const std::exception &underlying)
{
    return networkError(describe(underlying));
}

MoveIssueError MoveIssueError::networkError(const QString &underlyingDescription)
{
    // The issue key and target column stay empty, since only the failure is passed in. Its
    // description is kept twice: inside the message and on its own.
    return MoveIssueError(Kind::NetworkError,
                          QCoreApplication::translate("MoveIssueError", "Failed to move issue: %1").arg(underlyingDescription), QString(),
                          QString(), underlyingDescription);
}

QString MoveIssueError::describe(const std::exception &error)
{
    return UserFacingError::describe(error);
}

MoveIssueError MoveIssueError::outcomeUnknown(const QString &issueKey, const std::optional<QString> &statusName)
{
    const UnconfirmedChangeNote note = UnconfirmedChangeNote::reread(
        QCoreApplication::translate("MoveIssueError", "the move of %1").arg(issueKey),
        QCoreApplication::translate("MoveIssueError", "the issue"));
    const QString refresh = QCoreApplication::translate("MoveIssueError", "refresh the board to see where it is");
    // Without a status name there is no place to report, so the message asks for a refresh
    // instead.
    const QString message =
        statusName ? note.shows(QCoreApplication::translate("MoveIssueError", "it is in %1").arg(*statusName))
                   : note.unchecked(refresh);
    return MoveIssueError(Kind::OutcomeUnknown, message, issueKey, QString(), QString());
}

MoveIssueError MoveIssueError::rankOutcomeUnknown(const QString &issueKey, std::optional<bool> made,
                                                  const QString &anchorKey, bool before)
{
    const UnconfirmedChangeNote note = UnconfirmedChangeNote::reread(
        QCoreApplication::translate("MoveIssueError", "the new place of %1").arg(issueKey),
        QCoreApplication::translate("MoveIssueError", "the order"));
    QString message;
    // The missing value must be ruled out first, because reading an empty optional is undefined.
    // The anchor and side count only when the change was made: made true, before false and anchor
    // "AB-7" give "it is after AB-7".
    if (!made)
        message = note.unchecked(QCoreApplication::translate("MoveIssueError", "refresh the board to see where it is"));
    else if (!*made)
        message = note.shows(QCoreApplication::translate("MoveIssueError", "it is still where it was"));
    else if (before)
        message = note.shows(QCoreApplication::translate("MoveIssueError", "it is before %1").arg(anchorKey));
    else
        message = note.shows(QCoreApplication::translate("MoveIssueError", "it is after %1").arg(anchorKey));
    return MoveIssueError(Kind::OutcomeUnknown, message, issueKey, QString(), QString());
}

MoveIssueError MoveIssueError::placeNotKept(const QString &issueKey, const QString &column, const QString &failure)
{
    // An empty failure gets its own wording, or the sentence would end in a bare colon. One arg()
    // call fills all markers in a single pass, so a column named "Done %3" is shown as it is and
    // does not take in the failure text.
    const QString message =
        failure.isEmpty()
            ? QCoreApplication::translate("MoveIssueError", "%1 moved to %2, but the server did not confirm its place there, "
                                                            "so it shows where the server ranks it.")
                  .arg(issueKey, column)
            : QCoreApplication::translate("MoveIssueError", "%1 moved to %2, but the server did not keep its place there, "
                                                            "so it shows where the server ranks it: %3")
                  .arg(issueKey, column, failure);
    return MoveIssueError(Kind::PlaceNotKept, message, issueKey, column, failure);
}

QString MoveIssueError::title() const
{
    // The issue did change column here, so the heading must not say that it could not move. A kind
    // not named in this method falls through to "Cannot Move Issue".
    if (m_kind == Kind::PlaceNotKept)
        return QCoreApplication::translate("MoveIssueError", "Issue Moved");
    return m_kind == Kind::OutcomeUnknown ? QCoreApplication::translate("MoveIssueError", "Move Not Confirmed") : QCoreApplication::translate("MoveIssueError", "Cannot Move Issue");
}
