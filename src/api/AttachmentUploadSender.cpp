/*
 * Builds the multipart POST for one file and ties a running reply to its idle timer and progress
 * callback. Bytes in memory become a finished body, while a file on disk becomes an opener that
 * the client calls at each send. Once the client has a reply, waitWhileBytesMove and
 * reportProgress attach to its signals, and those connections end with the reply.
 */
#include "api/AttachmentUploadSender.h"

#include "api/APIError.h"
#include "api/ApiLogging.h"
#include "api/MultipartBodyDevice.h"
#include "api/MultipartFormData.h"
#include "core/FileMimeType.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <limits>

JiraRequest AttachmentUploadSender::uploadRequest(QNetworkRequest request, const QString &fileName,
                                                  UploadSource source, const std::optional<QString> &mimeType,
                                                  UploadProgress progress)
{
    MultipartFormData form;
    form.boundary = MultipartFormData::makeBoundary();
    // A given type is used as it stands, even an empty one; only an absent one is worked out from
    // the file name.
    form.parts.append({QStringLiteral("file"), fileName,
                       mimeType ? *mimeType : FileMimeType::of(fileName).value_or(QStringLiteral("application/octet-stream")),
                       std::move(source.bytes)});

    JiraRequest upload{std::move(request), QByteArrayLiteral("POST"), {}};
    if (source.isFile()) {
        // The file is read as the body goes out, never held whole.
        const QByteArray head = form.partHead(form.parts.first());
        // The line break ends the file's bytes, so that the closing boundary starts on a line of
        // its own, as multipart requires.
        const QByteArray tail = "\r\n" + form.closing();
        // The opener keeps its own copies of head, tail, path and name, because the form and the
        // source are gone by the time it runs. Each call opens the file again, so a resend starts
        // at the first byte.
        upload.openBody = [head, tail, path = source.filePath, fileName]() -> OneShotBody * {
            QString error;
            OneShotBody *body = MultipartBodyDevice::open(head, path, tail, &error);
            if (!body) {
                qCWarning(lcNetworking, "Cannot read %s for its upload: %s", qUtf8Printable(path),
                          qUtf8Printable(error));
                // Thrown while the client prepares the send, before a reply exists, so nothing has
                // gone out.
                throw APIError::invalidRequest(
                    QCoreApplication::translate("JiraAPIClient", "%1 could not be read").arg(fileName));
            }
            return body;
        };
    } else {
        upload.body = form.encode();
    }
    upload.uploadProgress = std::move(progress);
    // This must be the same boundary as in the body, or the server can't find the parts.
    upload.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + form.boundary.toUtf8());
    upload.request.setRawHeader("X-Atlassian-Token", "no-check");
    return upload;
}

void AttachmentUploadSender::waitWhileBytesMove(QNetworkReply *reply, QTimer *idleCap) const
{
    // The wait starts again with every byte that goes out or comes in.
    idleCap->setInterval(static_cast<int>(std::min<qint64>(m_idleTimeout.count(), std::numeric_limits<int>::max())));
    // The overload without arguments restarts the interval set above; start(int) would take the
    // signal's byte count as milliseconds.
    QObject::connect(reply, &QNetworkReply::uploadProgress, idleCap, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::downloadProgress, idleCap, qOverload<>(&QTimer::start));
    idleCap->start();
}

void AttachmentUploadSender::reportProgress(QNetworkReply *reply, const JiraRequest &request, qint64 bodySize)
{
    if (!request.uploadProgress)
        return;
    // Qt knows no total for a body read as it goes (it gives the bytes sent
    // so far, and (0, 0) at the end): the body's own size is the total.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [progress = request.uploadProgress, bodySize](qint64 sent, qint64) {
                         // A count of zero is dropped, so the final (0, 0) does not throw the
                         // shown progress back to the start.
                         if (sent > 0)
                             progress(sent, bodySize);
                     });
}

void AttachmentUploadSender::waitsToResend(const JiraRequest &request)
{
    if (request.uploadProgress)
        request.uploadProgress(0, uploadWaitsToResend);
}
