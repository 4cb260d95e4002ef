#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// The pure rules of how the board draws things: limit colours of a column,
// lane and epic colours, the due date's text and colour, the symbols of
// issue types and priorities, avatar initials, the drag payload and the
// upper-half drop rule. The static functions are the rules; the invokables
// are their QML face (the board views use the singleton).
class BoardPresentation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The drag key of a card (the application's own issue drag type).
    Q_PROPERTY(QString issueDragKey READ issueDragKey CONSTANT)

public:
    enum class LimitState { Normal, Under, Over };
    Q_ENUM(LimitState)
    enum class DueTone { Secondary, Today, Overdue };
    Q_ENUM(DueTone)

    // A bundled symbol and the name of its colour ("red", "secondary", ...).
    struct Symbol
    {
        QString name;
        QString color;
        friend bool operator==(const Symbol &, const Symbol &) = default;
    };

    using QObject::QObject;

    // Over when count > max, else under when count < min, else normal.
    static LimitState limitState(qint64 count, std::optional<qint64> minLimit, std::optional<qint64> maxLimit);
    // "color_N" / "ghx-label-N" (N 1–9) → its colour name; any other key →
    // "purple"; no key → "" (no colour).
    static QString colorNameForKey(const std::optional<QString> &key);
    // A named colour in the light or dark set; the accent-free palette the
    // board uses for dots, chips and symbols.
    static QColor namedColor(const QString &name, bool dark);
    // "yyyy-MM-dd" → "MMM d" in the default locale; anything else unchanged.
    static QString dueDateText(const QString &text);
    static DueTone dueDateTone(const QString &text, QDate today);
    static Symbol issueTypeSymbol(const std::optional<QString> &typeName);
    static Symbol prioritySymbol(const std::optional<QString> &priorityName);
    // The first user-perceived character, upper-cased; "" for an empty name.
    static QString initials(const QString &displayName);
    // The card drag payload (IssueTransferItem JSON).
    static QString transferPayload(const QString &issueKey, const QString &issueId, const QString &columnId,
                                   const QString &statusId);
    // A drop at y on a card of this height goes before it (strictly above the middle).
    static bool dropsBefore(double y, double cardHeight) { return y < cardHeight * 0.5; }
    // Story points as the chip shows them: the number as the site holds it
    // (2.5, 3) and " pts".
    static QString storyPointsText(double points);

    static QString issueDragKey();

    // QML face.
    Q_INVOKABLE LimitState limitStateOf(int count, const QVariant &minLimit, const QVariant &maxLimit) const;
    // An empty key is a key (purple); only hasKey false means no colour.
    Q_INVOKABLE QString colorNameOf(const QString &key, bool hasKey) const;
    Q_INVOKABLE QColor color(const QString &name, bool dark) const { return namedColor(name, dark); }
    Q_INVOKABLE QString dueText(const QString &text) const { return dueDateText(text); }
    Q_INVOKABLE QString payload(const QString &issueKey, const QString &issueId, const QString &columnId,
                                const QString &statusId) const
    {
        return transferPayload(issueKey, issueId, columnId, statusId);
    }
    Q_INVOKABLE bool isBefore(double y, double cardHeight) const { return dropsBefore(y, cardHeight); }
    // The browse address of an issue: the site address with one trailing "/"
    // removed, "/browse/" and the key; "" without a site address.
    Q_INVOKABLE static QString browseUrl(const QString &siteUrl, const QString &issueKey);
    // Puts text on the clipboard.
    Q_INVOKABLE void copyText(const QString &text) const;
};
