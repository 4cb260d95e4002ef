#pragma once

#include <QString>
#include <QtGlobal>

class JiraIssue;

#include <optional>

// One grouping value of an issue (its epic, assignee or parent): the lane id,
// the lane name it gives when it is the first of its lane, and a colour key.
struct BoardGroupValue
{
    QString key;
    QString name;
    std::optional<QString> color;
};

// What the filters, the expiry and the swimlanes need of one issue, prepared
// once when the issue arrives: lower-cased search texts, the parsed date that
// the expiry compares, and the grouping values.
struct BoardIssueFacts
{
    QString key;
    QString rowKey;        // "c:" + key, the identity of the issue's card row
    QString searchKey;     // NFC, lower case
    QString searchSummary; // NFC, lower case
    std::optional<QString> issueTypeId;
    std::optional<QString> assigneeAccountId;
    bool statusCategoryDone = false;
    // Resolution date, else update date, in ms since the epoch (only for "done").
    std::optional<qint64> expiryDateMs;
    std::optional<BoardGroupValue> epic;
    std::optional<BoardGroupValue> assignee;
    std::optional<BoardGroupValue> parent;

    // The facts of one issue.
    static BoardIssueFacts of(const JiraIssue &issue);
    // The identity of the card row of the issue with this key.
    static QString rowKeyOf(const QString &key) { return QStringLiteral("c:") + key; }
    // Lower case and NFC, the form both sides of the search take.
    static QString searchForm(const QString &text);
};
