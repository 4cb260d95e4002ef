/*
 * Turns one line of fault text into a SandboxFault, decides whether a request falls under it, and
 * builds the reply that goes wrong. parse() checks the form, the status range and the target of
 * rotate-then-cut, so the other methods read `what` by prefix and offset without checking again. A
 * fault then takes one of three ways: reply() makes an answer from nothing, afterActing() alters
 * the answer the request got, and rotate-then-cut is carried out by the server. The server also
 * counts `remaining` down; nothing here changes it after parsing.
 */
#include "SandboxFault.h"

#include <QJsonObject>
#include <QUrl>
#include <QRegularExpression>

std::optional<SandboxFault> SandboxFault::parse(const QString &text, QString *error)
{
    // Captures: 1 method, 2 path, 3 query items, 4 what, 5 times. The path ends at the first "?"
    // or "=", so "GET /a?startAt=50=500" gives "/a", "startAt=50" and "500". The digit limits keep
    // each number within an int.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Za-z]+)\\s+(/[^=?\\s]*)(?:\\?([^=&\\s]+=[^=&\\s]*(?:&[^=&\\s]+=[^=&\\s]*)*))?"
                       "=(\\d{3}|hang|drop-mid-body|retry-after=\\d{1,6}|rotate-then-cut|act-then-drop|act-then-cut|slow=\\d{1,7}|hold)"
                       "(?:\\*(\\d{1,6}))?\\s*$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        if (error)
            *error = QStringLiteral("Not a fault: \"%1\" (expected METHOD PATH[?NAME=VALUE&...]=STATUS|hang|drop-mid-body"
                                    "|retry-after=S|rotate-then-cut|act-then-drop|act-then-cut|slow=MS|hold[*TIMES])")
                         .arg(text.trimmed());
        return std::nullopt;
    }
    SandboxFault fault;
    fault.method = match.captured(1).toUpper().toLatin1();
    fault.segments = match.captured(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (match.hasCaptured(3)) {
        for (const QString &item : match.captured(3).split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            // Decoding comes after the splits at "&" and "=", so a value can hold those characters
            // as %26 and %3D.
            fault.queryItems.append({QUrl::fromPercentEncoding(item.left(equals).toUtf8()),
                                     QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8())});
        }
    }
    fault.what = match.captured(4);
    if (match.hasCaptured(5))
        fault.remaining = match.captured(5).toInt();
    // toInt() gives 0 for the words, so the size test limits the range check to three-digit codes:
    // "099" and "600" are refused, "hang" passes.
    const int status = fault.what.toInt();
    if (fault.what.size() == 3 && (status < 100 || status > 599)) {
        if (error)
            *error = QStringLiteral("Not an HTTP status: %1").arg(fault.what);
        return std::nullopt;
    }
    if (fault.rotatesThenCuts() && (fault.method != "POST" || fault.segments != QStringList{QStringLiteral("oauth"), QStringLiteral("token")})) {
        if (error)
            *error = QStringLiteral("rotate-then-cut is a fault of POST /oauth/token only: \"%1\"").arg(text.trimmed());
        return std::nullopt;
    }
    // Only an explicit zero count lands here; without TIMES the value is still -1.
    if (fault.remaining == 0) {
        if (error)
            *error = QStringLiteral("A fault for zero requests does nothing: \"%1\"").arg(text.trimmed());
        return std::nullopt;
    }
    return fault;
}

bool SandboxFault::matches(const QByteArray &requestMethod, const QString &path, const QUrlQuery &query) const
{
    if (requestMethod.toUpper() != method)
        return false;
    // hasQueryItem() is asked first because an absent name also reads as an empty value, which
    // would wrongly match an item such as "cursor=".
    for (const auto &[name, value] : queryItems) {
        if (!query.hasQueryItem(name) || query.queryItemValue(name, QUrl::FullyDecoded) != value)
            return false;
    }
    // Empty parts are dropped here as in parse(), so a doubled or trailing slash makes no
    // difference.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (segments.at(i) != QLatin1String("*") && segments.at(i) != parts.at(i))
            return false;
    }
    return true;
}

// rotate-then-cut is not among these, though the server works first there too:
// SandboxServer::dispatch() must ask rotatesThenCuts() before this.
bool SandboxFault::actsFirst() const
{
    return what == QLatin1String("act-then-drop") || what == QLatin1String("act-then-cut")
           || what.startsWith(QLatin1String("slow=")) || holds();
}

// A "hold" answer passes through unchanged; the server attaches the future it waits for.
ScriptedReply SandboxFault::afterActing(ScriptedReply answer) const
{
    if (what == QLatin1String("act-then-drop"))
        answer.closeWithoutAnswer = true;
    else if (what == QLatin1String("act-then-cut"))
        answer.dropMidBody = true;
    else if (what.startsWith(QLatin1String("slow=")))
        answer.delayMs = what.mid(5).toInt();
    return answer;
}

ScriptedReply SandboxFault::reply() const
{
    if (what == QLatin1String("hang")) {
        ScriptedReply reply;
        reply.neverAnswer = true;
        return reply;
    }
    if (what == QLatin1String("drop-mid-body")) {
        ScriptedReply reply = ScriptedReply::json(QJsonObject{
            {QStringLiteral("access_token"), QStringLiteral("cut-short-by-the-sandbox")},
            {QStringLiteral("refresh_token"), QStringLiteral("cut-short-by-the-sandbox")},
            {QStringLiteral("expires_in"), 3600}});
        reply.dropMidBody = true;
        return reply;
    }
    if (what.startsWith(QLatin1String("retry-after="))) {
        ScriptedReply reply = ScriptedReply::json(
            QJsonObject{{QStringLiteral("error"), QStringLiteral("too_many_requests")}}, 429);
        // 12 is the length of "retry-after=", so "retry-after=30" sends "30".
        reply.addHeader("Retry-After", what.mid(12).toLatin1());
        return reply;
    }
    // What remains is a status code, provided the caller has already dealt with rotate-then-cut
    // and the faults that act first.
    const int status = what.toInt();
    return ScriptedReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("sandbox_fault")},
                                           {QStringLiteral("error_description"),
                                            QStringLiteral("The sandbox was told to answer HTTP %1.").arg(status)}},
                               status);
}

QString SandboxFault::describe() const
{
    QString text = QString::fromLatin1(method) + QLatin1String(" /") + segments.join(QLatin1Char('/'));
    for (qsizetype i = 0; i < queryItems.size(); ++i) {
        text += QLatin1Char(i == 0 ? '?' : '&')
                + QString::fromLatin1(QUrl::toPercentEncoding(queryItems.at(i).first)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(queryItems.at(i).second));
    }
    text += QLatin1Char('=') + what;
    // This is the count still left, not the one first given: a fault set with *3 and used once
    // reads *2.
    if (remaining >= 0)
        text += QLatin1Char('*') + QString::number(remaining);
    return text;
}
