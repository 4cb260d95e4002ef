#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the app throws on purpose: it carries the message a
// view model shows the user. Errors of one area derive from it and add their
// case (APIError, OAuthError, AttachmentError, MoveIssueError, ...).
class UserFacingError : public std::exception
{
public:
    explicit UserFacingError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }

    // The message to show for any exception: ours carry one; others give
    // their own text.
    static QString describe(const std::exception &error)
    {
        if (const auto *userFacing = dynamic_cast<const UserFacingError *>(&error))
            return userFacing->message();
        return QString::fromUtf8(error.what());
    }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
