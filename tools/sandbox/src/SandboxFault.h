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
//     act-then-drop    carry the request out, then close the connection without a reply
//     act-then-cut     carry the request out, then send half of its reply and close
//     slow=MS          carry the request out, and answer MS milliseconds late
//     hold             carry the request out, and answer once the sandbox is
//                      told to (SandboxServer::releaseHeldReplies, or the
//                      faults cleared)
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
    // The faults that let the request take effect first (act-then-..., slow, hold).
    bool actsFirst() const;
    bool holds() const { return what == QLatin1String("hold"); }
    // The reply of a fault that does not act first.
    ScriptedReply reply() const;
    // The reply of a fault that acts first, made from the one the request got.
    ScriptedReply afterActing(ScriptedReply answer) const;
    // The server does the request's work before the reply is cut.
    bool rotatesThenCuts() const { return what == QLatin1String("rotate-then-cut"); }
    QString describe() const;
};
