#pragma once

#include <QString>
#include <QStringList>

// Every call of the fakes given one journal, in one list ("projects",
// "fields", "boards:KEY", "configuration:ID", "versions:KEY", "search:JQL",
// ...), so tests can check the order of requests across services.
struct CallJournal
{
    QStringList calls;
    int count(const QString &call) const { return int(calls.count(call)); }
};

// Writes a call into the journal, when there is one.
inline void journalCall(CallJournal *journal, const QString &call)
{
    if (journal)
        journal->calls.append(call);
}
