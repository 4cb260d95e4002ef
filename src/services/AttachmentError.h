#pragma once

#include "model/UserFacingError.h"

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <optional>

// The upload error. uploadFailed carries a reason; the cases about one file
// (too large for the site, unreadable) are the whole sentence the user sees,
// naming the file.
class AttachmentError : public UserFacingError
{
public:
    enum class Kind { UploadFailed, TooLarge, Unreadable };

    static AttachmentError uploadFailed(const QString &reason)
    {
        return AttachmentError(Kind::UploadFailed,
                               QCoreApplication::translate("AttachmentError", "Failed to upload attachment: %1").arg(reason),
                               reason);
    }
    // The site refused the file as too large (HTTP 413), saying `siteMessage`
    // when it said anything.
    static AttachmentError tooLarge(const QString &filename, const std::optional<QString> &siteMessage)
    {
        QString said = siteMessage.value_or(QString()).trimmed();
        if (said.isEmpty()) {
            return AttachmentError(Kind::TooLarge,
                                   QCoreApplication::translate("AttachmentError",
                                                               "%1 is larger than the site accepts, so it was not "
                                                               "uploaded.")
                                       .arg(filename),
                                   QString());
        }
        if (!said.endsWith(QLatin1Char('.')) && !said.endsWith(QLatin1Char('!')) && !said.endsWith(QLatin1Char('?')))
            said += QLatin1Char('.');
        return AttachmentError(Kind::TooLarge,
                               QCoreApplication::translate("AttachmentError", "The site refused %1 as too large: %2")
                                   .arg(filename, said),
                               said);
    }
    // The file could not be opened when its upload began.
    static AttachmentError unreadable(const QString &filename)
    {
        return AttachmentError(Kind::Unreadable,
                               QCoreApplication::translate("AttachmentError",
                                                           "%1 could not be read, so it was not uploaded; check that "
                                                           "it is still there and try again.")
                                   .arg(filename),
                               QString());
    }

    // The one sentence for a failed upload of `filename`: the cases that
    // name the file say it themselves; anything else is "Failed to upload
    // <name>: <what failed>".
    static QString sentenceFor(const QString &filename, const std::exception &error)
    {
        if (const auto *own = dynamic_cast<const AttachmentError *>(&error); own && own->kind() != Kind::UploadFailed)
            return own->message();
        return QCoreApplication::translate("AttachmentError", "Failed to upload %1: %2")
            .arg(filename, UserFacingError::describe(error));
    }
    static QString sentenceFor(const QString &filename, const std::exception_ptr &error)
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &thrown) {
            return sentenceFor(filename, thrown);
        } catch (...) {
        }
        return QCoreApplication::translate("AttachmentError", "Failed to upload %1.").arg(filename);
    }

    Kind kind() const noexcept { return m_kind; }
    // uploadFailed: the reason; tooLarge: what the site said (may be empty).
    const QString &reason() const noexcept { return m_reason; }

private:
    AttachmentError(Kind kind, const QString &message, const QString &reason)
        : UserFacingError(message), m_kind(kind), m_reason(reason)
    {
    }

    Kind m_kind;
    QString m_reason;
};
