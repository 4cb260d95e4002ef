#pragma once

#include "ScriptedReply.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <QUrlQuery>
#include <optional>
#include <utility>

// A fault a person sets from outside the process, on the command line
// (`tavolin-sandbox --fault 'POST /oauth/token=503*3'`) or through the
// control route (POST /sandbox/faults, one fault per line):
//
//     METHOD PATH[?NAME=VALUE[&NAME=VALUE...]]=WHAT[*TIMES]
//
// PATH is matched segment by segment; "*" stands for any one segment
// (GET /ex/jira/*/rest/api/3/myself). Query items, when given, must each be
// in the request with that value (other items may be there too), so one
// page of a paged load can be faulted:
// GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=500. WHAT is one of
//     NNN              answer with that HTTP status (an OAuth-style error body)
//     hang             read the request and never answer
//     drop-mid-body    a 200 whose body breaks off midway
//     retry-after=S    429 with "Retry-After: S"
//     slow=MS          the usual answer (the request does what it always
//                      does, at once), sent MS milliseconds late
//     rotate-then-cut  POST /oauth/token only: the token endpoint does its
//                      work (a refresh token is rotated), then the 200 breaks
//                      off midway, so the client never sees the new tokens
// TIMES is how many requests get the fault; without it, every one does.
struct SandboxFault
{
    QByteArray method;
    QStringList segments;
    QList<std::pair<QString, QString>> queryItems; // decoded
    QString what;
    int remaining = -1; // -1: no end

    // Nothing (and the reason in `error`) when the text is not a fault.
    static std::optional<SandboxFault> parse(const QString &text, QString *error);

    bool matches(const QByteArray &requestMethod, const QString &path, const QUrlQuery &query = {}) const;
    // The delay of a slow fault (0 for every other kind): such a fault does
    // not replace the answer, it holds it back.
    int slowMs() const;
    ScriptedReply reply() const;
    // The server does the request's work before the reply is cut.
    bool rotatesThenCuts() const { return what == QLatin1String("rotate-then-cut"); }
    QString describe() const;
};
