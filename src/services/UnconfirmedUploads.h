#pragma once

#include "model/JiraAttachment.h"
#include "services/PendingAttachment.h"
#include "services/UnconfirmedChangeNote.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

// Files whose upload was sent but never confirmed (the reply was lost): the
// issue's attachments, read again, show which of them reached the site. A
// file found there is uploaded; one that is not stays with the user, and
// the note names it.
class UnconfirmedUploads
{
public:
    // The files that the site's attachments do not show. An attachment
    // stands for a file when it is not one of `knownIds` (those the issue
    // had before, and the confirmed uploads), carries the file's name and,
    // where the site gives a size, the file's size; each stands for one file.
    static QList<PendingAttachment> notOnSite(const QList<PendingAttachment> &files,
                                              const QList<JiraAttachment> &onSite, const QSet<QString> &knownIds);
    // One sentence about files still unconfirmed: not among the attachments
    // read again (`reread`), or with the attachments not read at all.
    static QString note(const QList<PendingAttachment> &files, bool reread);
    // `files` less those of `missing` (the same file by name, each once).
    static QList<PendingAttachment> without(const QList<PendingAttachment> &files,
                                            const QList<PendingAttachment> &missing);
    // One sentence about files the attachments read again show uploaded.
    // `issueKey`: the issue named when the sentence is said away from it.
    static QString foundNote(const QList<PendingAttachment> &files, const QString &issueKey = QString());

private:
    // The files' names, as the sentences list them.
    static QString listed(const QList<PendingAttachment> &files);
    // "the upload of a.txt", "the uploads of a.txt, b.txt".
    static QString named(const QList<PendingAttachment> &files);
};

inline QString UnconfirmedUploads::named(const QList<PendingAttachment> &files)
{
    return files.size() == 1
        ? QCoreApplication::translate("UnconfirmedUploads", "the upload of %1").arg(listed(files))
        : QCoreApplication::translate("UnconfirmedUploads", "the uploads of %1").arg(listed(files));
}

inline QString UnconfirmedUploads::listed(const QList<PendingAttachment> &files)
{
    QStringList names;
    for (const PendingAttachment &file : files)
        names.append(file.filename);
    return names.join(QStringLiteral(", "));
}

inline QList<PendingAttachment> UnconfirmedUploads::notOnSite(const QList<PendingAttachment> &files,
                                                       const QList<JiraAttachment> &onSite,
                                                       const QSet<QString> &knownIds)
{
    QList<JiraAttachment> candidates;
    for (const JiraAttachment &attachment : onSite) {
        if (!knownIds.contains(attachment.id))
            candidates.append(attachment);
    }
    QList<PendingAttachment> missing;
    for (const PendingAttachment &file : files) {
        const auto match = std::find_if(candidates.cbegin(), candidates.cend(), [&](const JiraAttachment &attachment) {
            return attachment.filename == file.filename && (!attachment.size || *attachment.size == file.byteSize());
        });
        if (match == candidates.cend())
            missing.append(file);
        else
            candidates.erase(match);
    }
    return missing;
}

inline QString UnconfirmedUploads::note(const QList<PendingAttachment> &files, bool reread)
{
    const bool one = files.size() == 1;
    const UnconfirmedChangeNote unconfirmed = UnconfirmedChangeNote::reread(
        named(files), QCoreApplication::translate("UnconfirmedUploads", "the attachments"));
    if (reread) {
        const QString notShown = one
            ? QCoreApplication::translate("UnconfirmedUploads", "the issue's attachments do not show it")
            : QCoreApplication::translate("UnconfirmedUploads", "the issue's attachments do not show them");
        const QString staged = one
            ? QCoreApplication::translate("UnconfirmedUploads", "it is still staged to upload again")
            : QCoreApplication::translate("UnconfirmedUploads", "they are still staged to upload again");
        return unconfirmed.unsettled(notShown, staged);
    }
    return unconfirmed.unchecked(
        one ? QCoreApplication::translate("UnconfirmedUploads", "check them before you upload it again")
            : QCoreApplication::translate("UnconfirmedUploads", "check them before you upload them again"));
}

inline QList<PendingAttachment> UnconfirmedUploads::without(const QList<PendingAttachment> &files,
                                                            const QList<PendingAttachment> &missing)
{
    QStringList left;
    for (const PendingAttachment &file : missing)
        left.append(file.filename);
    QList<PendingAttachment> kept;
    for (const PendingAttachment &file : files) {
        if (!left.removeOne(file.filename))
            kept.append(file);
    }
    return kept;
}

inline QString UnconfirmedUploads::foundNote(const QList<PendingAttachment> &files, const QString &issueKey)
{
    const QString source =
        issueKey.isEmpty() ? QCoreApplication::translate("UnconfirmedUploads", "the issue") : issueKey;
    return UnconfirmedChangeNote::reread(named(files), source)
        .shows(files.size() == 1 ? QCoreApplication::translate("UnconfirmedUploads", "it is attached")
                                 : QCoreApplication::translate("UnconfirmedUploads", "they are attached"));
}
