#pragma once

#include "api/JiraRequest.h"
#include "api/UploadSource.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkReply;
class QTimer;

// How a file goes up to an issue's attachments: the multipart/form-data
// request of one file (a file on disk read as the body goes out, never held
// whole), the wait that only silence ends while its bytes move, and the
// progress it tells. The upload is sent once: the client's change rules
// resend it only after a 429 or a 401, with the body opened afresh, and
// the progress hears that it waits (0, uploadWaitsToResend) before then.
class AttachmentUploadSender
{
public:
    // How long an upload may go without a byte moving.
    void setIdleTimeout(std::chrono::milliseconds idle) { m_idleTimeout = idle; }

    // The request that uploads `source` as `fileName` on `request` (the
    // attachments address, with the client's settings and the token).
    // Without mimeType, the type comes from the file name, else
    // "application/octet-stream".
    static JiraRequest uploadRequest(QNetworkRequest request, const QString &fileName, UploadSource source,
                                     const std::optional<QString> &mimeType, UploadProgress progress);

    // While `reply` sends a body read as it goes: `idleCap` ends it only
    // once nothing has moved for the idle timeout.
    void waitWhileBytesMove(QNetworkReply *reply, QTimer *idleCap) const;
    // Tells the request's progress, if any, how much of `bodySize` bytes has gone.
    static void reportProgress(QNetworkReply *reply, const JiraRequest &request, qint64 bodySize);
    // The site asked to wait before the body goes again (its progress hears so).
    static void waitsToResend(const JiraRequest &request);

private:
    std::chrono::milliseconds m_idleTimeout{0};
};
