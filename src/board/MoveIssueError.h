#pragma once

#include "model/UserFacingError.h"

#include <QString>
#include <exception>
#include <optional>

// The outcome of a card move or rank change that failed or was not
// confirmed, shown in the board's alert ("Cannot Move Issue", "Move Not
// Confirmed"). Its message is the whole alert text. An unconfirmed change
// that the site shows made is said with the same message as a notice.
class MoveIssueError : public UserFacingError
{
public:
    enum class Kind {
        NoValidTransition, // none of the issue's transitions leads into the target column
        NetworkError,      // fetching transitions, running one, or ranking failed
        OutcomeUnknown,    // a transition or rank was sent but not confirmed; the site was read again
        PlaceNotKept,      // a move made, but the rank of its new place refused or not confirmed
    };

    static MoveIssueError noValidTransition(const QString &issueKey, const QString &targetColumn);
    // Keeps the underlying error's user-facing message (UserFacingError::message(),
    // otherwise what()).
    static MoveIssueError networkError(const std::exception &underlying);
    static MoveIssueError networkError(const QString &underlyingDescription);
    // `statusName`: the status the issue was found in when read again;
    // nothing when it could not be read.
    static MoveIssueError outcomeUnknown(const QString &issueKey, const std::optional<QString> &statusName);
    // A rank change of `issueKey` next to `anchorKey` whose reply was lost:
    // `made` says whether the order read back has it there (nothing when the
    // order could not be read).
    static MoveIssueError rankOutcomeUnknown(const QString &issueKey, std::optional<bool> made,
                                             const QString &anchorKey, bool before);

    // A move of `issueKey` into `column` that went through, whose place
    // there the site did not take (`failure`: why; empty when its reply was
    // lost): the card shows where the site ranks it.
    static MoveIssueError placeNotKept(const QString &issueKey, const QString &column, const QString &failure);

    Kind kind() const noexcept { return m_kind; }
    const QString &issueKey() const noexcept { return m_issueKey; }
    const QString &targetColumn() const noexcept { return m_targetColumn; }
    const QString &underlyingDescription() const noexcept { return m_underlying; }
    const QString &errorDescription() const noexcept { return message(); }
    // The alert's title.
    QString title() const;

    // The user-facing description of any caught error.
    static QString describe(const std::exception &error);

private:
    MoveIssueError(Kind kind, QString message, QString issueKey, QString targetColumn,
                   QString underlying);

    Kind m_kind;
    QString m_issueKey;
    QString m_targetColumn;
    QString m_underlying;
};
