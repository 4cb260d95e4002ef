#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// What the user typed and has not sent (the comment composer, field drafts,
// the create form), kept in memory apart from the view models that edit it,
// which go when the session ends. The app names the session (site, then the
// account once known); a session that ends keeps its drafts aside for that
// account and site, and they come back when the same account signs in to
// the same site again. Only an explicit sign-out drops them. Nothing here
// is written to disk.
//
// Each editor owns one slot, named by it, and stores there a value of its
// own type; an invalid value empties the slot.
class SessionDrafts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasDrafts READ hasDrafts NOTIFY draftsChanged)

public:
    explicit SessionDrafts(QObject *parent = nullptr);

    // --- The session's own drafts -------------------------------------------
    QVariant value(const QString &slot) const { return m_live.value(slot); }
    // Ignored between the end of a session and the start of the next, so a
    // view that empties its editor while it is torn down loses nothing.
    void setValue(const QString &slot, const QVariant &value);
    bool hasDrafts() const { return !m_live.isEmpty(); }
    // Whether a slot other than these holds a draft.
    bool hasDraftsBesides(const QStringList &slotNames) const;

    // --- Session boundaries --------------------------------------------------
    // A session on this site starts: drafts are taken again.
    void beginSession(const QString &cloudId);
    // The account of the session is known: drafts kept for it on this site
    // (or kept before its account was known) come back; restored() says so.
    void identify(const QString &accountId);
    // The session ended without the user asking: its drafts are kept aside.
    void endSession();
    // The user signs out: this session's drafts and those kept for the same
    // account and site go.
    void discard();

    bool hasKeptDrafts() const { return !m_kept.isEmpty(); }
    const QString &accountId() const { return m_accountId; }

signals:
    void draftsChanged();
    // Drafts of an earlier session are back: editors take up their slot.
    void restored();

private:
    static QString keyOf(const QString &accountId, const QString &cloudId);

    QVariantMap m_live;
    QHash<QString, QVariantMap> m_kept; // by account and site
    QString m_cloudId;
    QString m_accountId;
    bool m_active = false;
};
