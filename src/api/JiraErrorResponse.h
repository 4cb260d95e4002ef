#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The error body Jira sends with a refused request. Read only, never written.
struct JiraErrorResponse
{
    std::optional<QStringList> errorMessages;
    // Field name → message, in the order the body's object yields them.
    std::optional<QList<QPair<QString, QString>>> errors;

    // Strict read: the body must be a JSON object; a present, non-null
    // "errorMessages" must be an array of strings and "errors" an object of
    // strings, or the whole body is not a JiraErrorResponse.
    static std::optional<JiraErrorResponse> decode(const QByteArray &body);

    // The messages, then the field errors' texts, joined by ". "; nothing when empty.
    std::optional<QString> message() const;
};
