#pragma once

#include "board/BoardCardDisplay.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The user's preferences as the board view model uses them. The main view
// model hands in an adapter over the application's settings; tests a plain
// in-memory one.
class BoardPreferences : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~BoardPreferences() override = default;

    virtual std::optional<qint64> selectedBoardId() const = 0;
    // Column names in the user's order; empty keeps the board's own order.
    virtual QStringList columnOrder() const = 0;
    // Days after which resolved issues leave the board; 0 or less keeps them.
    virtual qint64 doneColumnExpirationDays() const = 0;
    virtual QSet<QString> hiddenIssueTypeIds() const = 0;
    virtual QSet<QString> hiddenStatusIds() const = 0;

    // Each assignment is written, an unchanged value included.
    virtual void setHiddenIssueTypeIds(const QSet<QString> &ids) = 0;
    virtual void setHiddenStatusIds(const QSet<QString> &ids) = 0;
    // What cards show; the defaults when the owner keeps no such settings.
    virtual BoardCardDisplay cardDisplay() const { return BoardCardDisplay(); }
    // The names of the loaded board's columns, for the settings window.
    virtual void setAvailableColumnNames(const QStringList &names) = 0;

signals:
    // The board area shows "No board selected" or the loading state by it.
    void selectedBoardIdChanged();
    // Any member of cardDisplay() changed.
    void cardDisplayChanged();
    // The board recomputes what it shows when the expiry changes.
    void doneColumnExpirationDaysChanged();
};
