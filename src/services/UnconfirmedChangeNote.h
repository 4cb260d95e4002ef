#pragma once

#include <QString>

// The one sentence the user is told of a change whose reply was lost, once
// the site has been checked: it names the change ("the move of HBR-4"), says
// how Tavolin checked the site (read something back, or searched it) and what
// that showed. Every kind of change says its outcome through it, so they all
// read alike:
//   "The server did not confirm the move of HBR-4, so Tavolin re-read the
//    issue: it is in Done."
//   "The server did not confirm the move of HBR-4 and Tavolin could not
//    re-read the issue, so refresh the board to see where it is."
class UnconfirmedChangeNote
{
public:
    // A change settled by reading `source` back ("the issue", "the order").
    static UnconfirmedChangeNote reread(const QString &change, const QString &source);
    // A change settled by searching the site for what it made.
    static UnconfirmedChangeNote searched(const QString &change);

    // The site was checked; `finding` is what it holds ("it is in Done").
    QString shows(const QString &finding) const;
    // The site was checked and has what the change made ("it posted", "HBR-47").
    QString found(const QString &what) const;
    // The site could not be checked; `advice` is what the user does next.
    QString unchecked(const QString &advice) const;
    // The check did not settle it as hoped, for `reason` ("Tavolin found more
    // than one like it", "the issue's attachments do not show it").
    QString unsettled(const QString &reason, const QString &advice) const;

    // A change the site shows not made, said from what became of it
    // (`headline`: "The delete of HBR-4 may not have gone through") and what
    // the check found; `advice` may be empty.
    static QString notMade(const QString &headline, const QString &finding, const QString &advice = QString());

private:
    UnconfirmedChangeNote(QString change, QString check, QString failedCheck);

    QString m_change;      // "the move of HBR-4"
    QString m_check;       // "re-read the issue"
    QString m_failedCheck; // "could not re-read the issue"
};
