#pragma once

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <optional>

// The sentences the sign-in shows when something fails. The technical detail
// goes to the log instead; what a server said reaches the screen only as its
// error_description or a short plain excerpt, never as its raw reply.
class SignInMessages
{
    Q_DECLARE_TR_FUNCTIONS(SignInMessages)

public:
    static QString timedOut();
    static QString unreachable();
    // A reply that is not a readable answer of the server.
    static QString invalidResponse();
    // The token endpoint answered with another status than 200; `reason` is
    // what it said (error_description, else a short excerpt), cleaned.
    static QString tokenExchangeFailed(int statusCode, const std::optional<QString> &reason);
    static QString sitesFetchFailed(int statusCode);
    // The sign-in was throttled (HTTP 429); `retryAfter` is the wait it asked
    // for, in seconds, said in words.
    static QString tooManyRequests(std::optional<int> retryAfter);
    // "in 30 seconds", "in 2 minutes", "in an hour" ...: a wait rounded up to
    // the unit that reads naturally.
    static QString inWords(int seconds);
    // The refresh token went with a lost answer: the session lasts as long
    // as its access token.
    static QString sessionNotRenewed();
    // A renewal of the session that the token endpoint failed for a while
    // (a server error): the session stays, the user tries again.
    static QString renewalFailed(int statusCode);
    // The authorization server's own error_description, cleaned and cut.
    static QString serverSaid(const QString &description);
    static QString cannotSave(const QString &path);
    // The saved sign-in found at start could not be read; `keptAs` is where
    // the damaged file was set aside ("" when nothing was moved).
    static QString savedSignInUnreadable(const QString &keptAs);
    // A sign-out the keyring did not carry out.
    static QString keyringKeptSignIn();
    static QString configUnreadable(const QString &path, int line);

    // What a failure says to the user: the sentence of our own errors;
    // anything else (its text is for the log) in general words.
    static QString forFailure(const std::exception_ptr &error);
    // What a failure says in the log.
    static QString logText(const std::exception_ptr &error);

    // Server text made fit for one line: control characters become spaces,
    // and it is cut to a sane length.
    static QString cleanServerText(const QString &text);
    // The start of a reply body that is not an OAuth error object, as plain
    // words: markup dropped, white space collapsed, cut short. Empty for a
    // body that is not UTF-8 or says nothing.
    static QString plainExcerpt(const QByteArray &body);
};
