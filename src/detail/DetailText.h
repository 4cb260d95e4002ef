#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

// The detail panel's formatting helpers for its views (see IssueDetailFormat).
class DetailText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString statusColor(const QString &categoryKey);
    Q_INVOKABLE static QString fileIconName(const QString &mimeType);
    Q_INVOKABLE static QString fileIconColor(const QString &mimeType);
    Q_INVOKABLE static QString fileExtension(const QString &filename);
    Q_INVOKABLE static QString byteCount(const QVariant &bytes);
    Q_INVOKABLE static QString formatDate(const QString &timestamp);
    Q_INVOKABLE static QString dueDateText(const QString &dueDate);
    Q_INVOKABLE static QString storyPointsText(const QVariant &value);
    // The most characters a summary may have on the site (counted as the
    // site counts them: UTF-16 code units).
    static constexpr qsizetype summaryMaxLength = 255;
    // What the site will say of a summary this long, or "" when it fits.
    Q_INVOKABLE static QString summaryLengthProblem(const QString &summary);
    // Relative to `now`, which views take from RelativeTimeClock so that the
    // text follows the clock.
    Q_INVOKABLE static QString relativeDate(const QString &created, const QDateTime &now);
};
