#include "services/UnconfirmedChangeNote.h"

#include <QCoreApplication>

UnconfirmedChangeNote::UnconfirmedChangeNote(QString change, QString check, QString failedCheck)
    : m_change(std::move(change)), m_check(std::move(check)), m_failedCheck(std::move(failedCheck))
{
}

UnconfirmedChangeNote UnconfirmedChangeNote::reread(const QString &change, const QString &source)
{
    return UnconfirmedChangeNote(
        change, QCoreApplication::translate("UnconfirmedChangeNote", "re-read %1").arg(source),
        QCoreApplication::translate("UnconfirmedChangeNote", "could not re-read %1").arg(source));
}

UnconfirmedChangeNote UnconfirmedChangeNote::searched(const QString &change)
{
    return UnconfirmedChangeNote(change, QCoreApplication::translate("UnconfirmedChangeNote", "looked for it"),
                                 QCoreApplication::translate("UnconfirmedChangeNote", "could not look for it"));
}

QString UnconfirmedChangeNote::shows(const QString &finding) const
{
    return QCoreApplication::translate("UnconfirmedChangeNote", "The server did not confirm %1, so Tavolin %2: %3.")
        .arg(m_change, m_check, finding);
}

QString UnconfirmedChangeNote::found(const QString &what) const
{
    return QCoreApplication::translate("UnconfirmedChangeNote",
                                       "The server did not confirm %1, so Tavolin %2 and found %3.")
        .arg(m_change, m_check, what);
}

QString UnconfirmedChangeNote::unchecked(const QString &advice) const
{
    return unsettled(QCoreApplication::translate("UnconfirmedChangeNote", "Tavolin %1").arg(m_failedCheck), advice);
}

QString UnconfirmedChangeNote::unsettled(const QString &reason, const QString &advice) const
{
    return QCoreApplication::translate("UnconfirmedChangeNote", "The server did not confirm %1 and %2, so %3.")
        .arg(m_change, reason, advice);
}

QString UnconfirmedChangeNote::notMade(const QString &headline, const QString &finding, const QString &advice)
{
    if (advice.isEmpty())
        return QCoreApplication::translate("UnconfirmedChangeNote", "%1: the server did not confirm it and %2.")
            .arg(headline, finding);
    return QCoreApplication::translate("UnconfirmedChangeNote", "%1: the server did not confirm it and %2, so %3.")
        .arg(headline, finding, advice);
}
