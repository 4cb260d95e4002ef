#include "services/SessionDrafts.h"

#include "services/ServiceLogging.h"

SessionDrafts::SessionDrafts(QObject *parent) : QObject(parent) {}

QString SessionDrafts::keyOf(const QString &accountId, const QString &cloudId)
{
    return accountId + QLatin1Char('\n') + cloudId;
}

void SessionDrafts::setValue(const QString &slot, const QVariant &value)
{
    if (!m_active)
        return;
    const bool had = !m_live.isEmpty();
    if (value.isValid())
        m_live.insert(slot, value);
    else if (m_live.remove(slot) == 0)
        return;
    if (had != !m_live.isEmpty())
        emit draftsChanged();
}

void SessionDrafts::beginSession(const QString &cloudId)
{
    m_cloudId = cloudId;
    m_accountId.clear();
    m_active = true;
}

void SessionDrafts::identify(const QString &accountId)
{
    if (!m_active || accountId.isEmpty() || m_accountId == accountId)
        return;
    m_accountId = accountId;
    // Kept under this account, or before any account was known on this
    // site; what was typed in this session meanwhile stays over them.
    QVariantMap back = m_kept.take(keyOf(QString(), m_cloudId));
    const QVariantMap own = m_kept.take(keyOf(accountId, m_cloudId));
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        back.insert(it.key(), it.value());
    if (back.isEmpty())
        return;
    const bool had = !m_live.isEmpty();
    for (auto it = back.cbegin(); it != back.cend(); ++it) {
        if (!m_live.contains(it.key()))
            m_live.insert(it.key(), it.value());
    }
    qCInfo(lcSessionDrafts, "Drafts of an earlier session are back (%lld)", qlonglong(back.size()));
    if (!had)
        emit draftsChanged();
    emit restored();
}

void SessionDrafts::endSession()
{
    if (!m_active)
        return;
    m_active = false;
    if (!m_live.isEmpty()) {
        QVariantMap &kept = m_kept[keyOf(m_accountId, m_cloudId)];
        for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
            kept.insert(it.key(), it.value());
        qCInfo(lcSessionDrafts, "The session ended; its drafts are kept for the next sign-in (%lld)",
               qlonglong(m_live.size()));
        m_live.clear();
        emit draftsChanged();
    }
    m_accountId.clear();
}

void SessionDrafts::discard()
{
    m_kept.remove(keyOf(m_accountId, m_cloudId));
    m_kept.remove(keyOf(QString(), m_cloudId));
    if (m_live.isEmpty())
        return;
    m_live.clear();
    emit draftsChanged();
}

bool SessionDrafts::hasDraftsBesides(const QStringList &slotNames) const
{
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it) {
        if (!slotNames.contains(it.key()))
            return true;
    }
    return false;
}
