#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct AgileBoardConfiguration;

// Building JQL from data without letting the data change the query: project
// keys go in bare only when they look like a key, every other text as a
// quoted string literal; ids must be decimal digits.
namespace Jql {

// A project key: an upper-case letter followed by upper-case letters, digits
// or underscores (ABC, PROJ2, MY_TEAM).
bool isProjectKey(const QString &text);

// A JQL string literal: the text in double quotes with \ and " escaped (and
// line breaks and tabs written as \n, \r, \t).
QString stringLiteral(const QString &text);

// A phrase for the "~" text search, as a JQL string literal: the text in
// double quotes for the text search (its \ and " escaped for that search), so
// that no operator, wildcard or other reserved character in it takes effect
// there, and the whole phrase as a string literal of the query.
QString textPhrase(const QString &text);

// The key bare when it looks like a project key, else as a string literal.
QString projectValue(const QString &projectKey);

// A non-empty run of ASCII digits (at most 18, so it fits a 64-bit integer).
bool isNumericId(const QString &text);

// "status IN (1,2,3)" with the ids in the given order; no clause for an empty
// list. Throws UserFacingError when an id is not numeric.
std::optional<QString> statusIn(const QStringList &statusIds);

// statusIn of every status the board's columns show, column by column: the
// query of the board's issues.
std::optional<QString> boardColumnStatuses(const AgileBoardConfiguration &configuration);

// "fixVersion = 10001". Throws UserFacingError when the id is not numeric.
QString fixVersionEquals(const QString &versionId);

// The issues with these keys in the site's rank order:
// key in ("A-1", "A-2") ORDER BY Rank ASC. Each key is a string literal.
QString keysByRank(const QStringList &issueKeys);

} // namespace Jql
