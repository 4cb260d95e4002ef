#pragma once

#include "model/UserFacingError.h"

#include <QCoreApplication>
#include <QString>

// The upload error: one case, uploadFailed, with its reason.
class AttachmentError : public UserFacingError
{
public:
    enum class Kind { UploadFailed };

    static AttachmentError uploadFailed(const QString &reason)
    {
        return AttachmentError(Kind::UploadFailed, reason);
    }

    Kind kind() const noexcept { return m_kind; }
    const QString &reason() const noexcept { return m_reason; }

private:
    AttachmentError(Kind kind, const QString &reason)
        : UserFacingError(QCoreApplication::translate("AttachmentError", "Failed to upload attachment: %1").arg(reason)),
          m_kind(kind), m_reason(reason)
    {
    }

    Kind m_kind;
    QString m_reason;
};
