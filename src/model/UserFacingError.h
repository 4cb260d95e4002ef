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
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
