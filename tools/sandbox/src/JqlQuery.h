#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A small JQL reader for the sandbox: AND/OR/NOT, parentheses, "=", "!=", "~",
// "<", "<=", ">", ">=" on dates,
// "IN", "NOT IN", "IS [NOT] EMPTY", functions without arguments, and ORDER BY.
// What an issue's field holds, and what a function stands for, is asked of a Subject.
class JqlQuery
{
public:
    // Answers for one issue.
    class Subject
    {
    public:
        virtual ~Subject() = default;
        // Every value of the field; each value with all the texts it can be named by
        // (id, key, name). An empty list means the field is empty.
        virtual QList<QStringList> values(const QString &field) const = 0;
        // The text searched by "~" for the field.
        virtual QString text(const QString &field) const = 0;
    };

    struct SortKey
    {
        QString field;
        bool ascending = true;
    };

    // Canonical names of the fields the reader accepts, after aliases are resolved.
    static const QStringList &knownFields();

    // Parses the text. On failure returns nothing and sets the message Jira would give.
    static std::optional<JqlQuery> parse(const QString &jql, QString *errorMessage);

    // Functions are expanded through this before matching: given the field and the
    // function name (lower case, without "()"), the texts it stands for.
    using FunctionExpander = std::function<QStringList(const QString &field, const QString &function)>;
    bool matches(const Subject &subject, const FunctionExpander &expand) const;

    // Every (field, value) pair written as a literal in the query, for checks such as
    // "does this project exist".
    QList<QPair<QString, QString>> literalValues() const;

    const QList<SortKey> &orderBy() const { return m_orderBy; }
    bool hasCondition() const { return m_root != nullptr; }

    // The functions the reader knows, in lower case without "()".
    static const QStringList &knownFunctions();

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    QList<SortKey> m_orderBy;
};
