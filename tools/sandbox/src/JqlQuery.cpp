#include "JqlQuery.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <functional>

struct JqlQuery::Node
{
    enum class Kind { And, Or, Not, Clause };
    enum class Op { Equals, NotEquals, In, NotIn, IsEmpty, IsNotEmpty, Contains, NotContains, Before, AtOrBefore,
                    After, AtOrAfter };
    struct Value
    {
        QString text;
        bool function = false;
    };

    Kind kind = Kind::Clause;
    std::shared_ptr<const Node> left;
    std::shared_ptr<const Node> right;
    QString field;
    Op op = Op::Equals;
    QList<Value> values;
};

namespace {

using Node = JqlQuery::Node;

struct Token
{
    enum class Type { Word, String, Symbol, End };
    Type type = Type::End;
    QString text;
};

const QHash<QString, QString> &fieldAliases()
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("project"), QStringLiteral("project")},
        {QStringLiteral("status"), QStringLiteral("status")},
        {QStringLiteral("statuscategory"), QStringLiteral("statusCategory")},
        {QStringLiteral("issuetype"), QStringLiteral("issuetype")},
        {QStringLiteral("type"), QStringLiteral("issuetype")},
        {QStringLiteral("priority"), QStringLiteral("priority")},
        {QStringLiteral("assignee"), QStringLiteral("assignee")},
        {QStringLiteral("reporter"), QStringLiteral("reporter")},
        {QStringLiteral("creator"), QStringLiteral("creator")},
        {QStringLiteral("fixversion"), QStringLiteral("fixVersion")},
        {QStringLiteral("affectedversion"), QStringLiteral("affectedVersion")},
        {QStringLiteral("component"), QStringLiteral("component")},
        {QStringLiteral("parent"), QStringLiteral("parent")},
        {QStringLiteral("key"), QStringLiteral("key")},
        {QStringLiteral("issuekey"), QStringLiteral("key")},
        {QStringLiteral("issue"), QStringLiteral("key")},
        {QStringLiteral("id"), QStringLiteral("key")},
        {QStringLiteral("labels"), QStringLiteral("labels")},
        {QStringLiteral("label"), QStringLiteral("labels")},
        {QStringLiteral("sprint"), QStringLiteral("sprint")},
        {QStringLiteral("cf[10020]"), QStringLiteral("sprint")},
        {QStringLiteral("resolution"), QStringLiteral("resolution")},
        {QStringLiteral("summary"), QStringLiteral("summary")},
        {QStringLiteral("description"), QStringLiteral("description")},
        {QStringLiteral("text"), QStringLiteral("text")},
        {QStringLiteral("created"), QStringLiteral("created")},
        {QStringLiteral("createddate"), QStringLiteral("created")},
        {QStringLiteral("updated"), QStringLiteral("updated")},
        {QStringLiteral("updateddate"), QStringLiteral("updated")},
        {QStringLiteral("duedate"), QStringLiteral("duedate")},
        {QStringLiteral("due"), QStringLiteral("duedate")},
        {QStringLiteral("resolved"), QStringLiteral("resolutiondate")},
        {QStringLiteral("resolutiondate"), QStringLiteral("resolutiondate")},
        {QStringLiteral("rank"), QStringLiteral("rank")},
        {QStringLiteral("cf[10019]"), QStringLiteral("rank")},
        {QStringLiteral("story point estimate"), QStringLiteral("customfield_10016")},
        {QStringLiteral("cf[10016]"), QStringLiteral("customfield_10016")},
        {QStringLiteral("team"), QStringLiteral("customfield_10030")},
        {QStringLiteral("cf[10030]"), QStringLiteral("customfield_10030")},
    };
    return aliases;
}

// The fields whose values are dates or moments, compared by "<", "<=", ">" and ">=".
const QStringList &dateFields()
{
    static const QStringList fields = {QStringLiteral("created"), QStringLiteral("updated"), QStringLiteral("duedate"),
                                       QStringLiteral("resolutiondate")};
    return fields;
}

// A date of a query: "yyyy-MM-dd" or "yyyy/MM/dd", with " HH:mm" or not, in
// UTC, or a period before or after `now` ("-5m", "-1h", "2d", "-1w").
std::optional<QDateTime> dateValue(const QString &text, const QDateTime &now)
{
    static const QRegularExpression period(QStringLiteral("^([+-]?)(\\d+)([mhdw])$"));
    const QRegularExpressionMatch match = period.match(text.trimmed());
    if (match.hasMatch()) {
        const qint64 amount = match.captured(2).toLongLong() * (match.captured(1) == QLatin1String("-") ? -1 : 1);
        const QChar unit = match.captured(3).at(0);
        const qint64 minutes = unit == u'm' ? 1 : unit == u'h' ? 60 : unit == u'd' ? 24 * 60 : 7 * 24 * 60;
        return now.addSecs(amount * minutes * 60);
    }
    QString normal = text.trimmed();
    normal.replace(u'/', u'-');
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        QDateTime moment = QDateTime::fromString(normal, format);
        if (moment.isValid()) {
            moment.setTimeZone(QTimeZone::utc());
            return moment;
        }
    }
    return std::nullopt;
}

// A field's stored moment: "2024-03-05T10:15:30.123+0100", or a date alone.
std::optional<QDateTime> storedMoment(const QString &text)
{
    QString iso = text;
    static const QRegularExpression offset(QStringLiteral("([+-]\\d\\d)(\\d\\d)$"));
    iso.replace(offset, QStringLiteral("\\1:\\2"));
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return std::nullopt;
        moment = QDateTime(date, QTime(0, 0), QTimeZone::utc());
    }
    return moment;
}

// The text a "~" clause searches for: a quoted phrase loses its quotes and
// the backslashes that escape characters in it; any other text is as written.
QString searchedText(const QString &value)
{
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return value;
    QString text;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == u'\\' && i + 2 < value.size())
            ++i;
        text += value.at(i);
    }
    return text;
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) { advance(); }

    std::shared_ptr<const Node> parseOr()
    {
        auto left = parseAnd();
        while (left && isWord(QStringLiteral("or"))) {
            advance();
            auto right = parseAnd();
            if (!right)
                return nullptr;
            left = combine(Node::Kind::Or, left, right);
        }
        return left;
    }

    bool atOrderBy() const { return isWord(QStringLiteral("order")); }
    bool atEnd() const { return m_token.type == Token::Type::End; }

    bool parseOrderBy(QList<JqlQuery::SortKey> *keys)
    {
        advance(); // ORDER
        if (!isWord(QStringLiteral("by")))
            return fail(QStringLiteral("Expecting 'BY' but got '%1'.").arg(m_token.text));
        advance();
        while (true) {
            QString field;
            if (!readField(&field))
                return false;
            JqlQuery::SortKey key{field, true};
            if (isWord(QStringLiteral("asc"))) {
                advance();
            } else if (isWord(QStringLiteral("desc"))) {
                key.ascending = false;
                advance();
            }
            keys->append(key);
            if (m_token.type == Token::Type::Symbol && m_token.text == QLatin1String(",")) {
                advance();
                continue;
            }
            break;
        }
        if (!atEnd())
            return fail(QStringLiteral("Expecting either ',' or the end of the query but got '%1'.").arg(m_token.text));
        return true;
    }

    QString error() const { return m_error; }

private:
    static std::shared_ptr<const Node> combine(Node::Kind kind, std::shared_ptr<const Node> left,
                                               std::shared_ptr<const Node> right)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::shared_ptr<const Node> parseAnd()
    {
        auto left = parseUnary();
        while (left && (isWord(QStringLiteral("and")) || isSymbol(QStringLiteral("&&")))) {
            advance();
            auto right = parseUnary();
            if (!right)
                return nullptr;
            left = combine(Node::Kind::And, left, right);
        }
        return left;
    }

    std::shared_ptr<const Node> parseUnary()
    {
        if (isWord(QStringLiteral("not")) || isSymbol(QStringLiteral("!"))) {
            advance();
            auto inner = parseUnary();
            if (!inner)
                return nullptr;
            return combine(Node::Kind::Not, inner, nullptr);
        }
        if (isSymbol(QStringLiteral("("))) {
            advance();
            auto inner = parseOr();
            if (!inner)
                return nullptr;
            if (!isSymbol(QStringLiteral(")"))) {
                fail(QStringLiteral("Expecting ')' but got '%1'.").arg(m_token.text));
                return nullptr;
            }
            advance();
            return inner;
        }
        return parseClause();
    }

    std::shared_ptr<const Node> parseClause()
    {
        auto node = std::make_shared<Node>();
        if (!readField(&node->field))
            return nullptr;

        if (isSymbol(QStringLiteral("="))) {
            node->op = Node::Op::Equals;
        } else if (isSymbol(QStringLiteral("!="))) {
            node->op = Node::Op::NotEquals;
        } else if (isSymbol(QStringLiteral("~"))) {
            node->op = Node::Op::Contains;
        } else if (isSymbol(QStringLiteral("!~"))) {
            node->op = Node::Op::NotContains;
        } else if (isWord(QStringLiteral("in"))) {
            node->op = Node::Op::In;
        } else if (isWord(QStringLiteral("not"))) {
            advance();
            if (!isWord(QStringLiteral("in"))) {
                fail(QStringLiteral("Expecting 'IN' but got '%1'.").arg(m_token.text));
                return nullptr;
            }
            node->op = Node::Op::NotIn;
        } else if (isWord(QStringLiteral("is"))) {
            advance();
            bool negated = false;
            if (isWord(QStringLiteral("not"))) {
                negated = true;
                advance();
            }
            if (!isWord(QStringLiteral("empty")) && !isWord(QStringLiteral("null"))) {
                fail(QStringLiteral("Expecting 'EMPTY' but got '%1'.").arg(m_token.text));
                return nullptr;
            }
            advance();
            node->op = negated ? Node::Op::IsNotEmpty : Node::Op::IsEmpty;
            return node;
        } else if (isSymbol(QStringLiteral("<")) || isSymbol(QStringLiteral(">")) || isSymbol(QStringLiteral("<="))
                   || isSymbol(QStringLiteral(">="))) {
            // Dates only: the sandbox compares no other values.
            if (!dateFields().contains(node->field)) {
                fail(QStringLiteral("The operator '%1' is not supported by the sandbox for the field '%2'.")
                         .arg(m_token.text, node->field));
                return nullptr;
            }
            node->op = m_token.text == QLatin1String("<")    ? Node::Op::Before
                       : m_token.text == QLatin1String("<=") ? Node::Op::AtOrBefore
                       : m_token.text == QLatin1String(">")  ? Node::Op::After
                                                             : Node::Op::AtOrAfter;
            advance();
            Node::Value value;
            if (!readValue(&value))
                return nullptr;
            if (value.function || !dateValue(value.text, QDateTime::currentDateTimeUtc())) {
                fail(QStringLiteral("Date value '%1' for field '%2' is invalid. Valid formats include: "
                                    "'yyyy/MM/dd HH:mm', 'yyyy-MM-dd HH:mm', 'yyyy/MM/dd', 'yyyy-MM-dd', or a period "
                                    "format e.g. '-5d', '4w 2d'.")
                         .arg(value.text, node->field),
                     false);
                return nullptr;
            }
            node->values.append(value);
            return node;
        } else {
            fail(QStringLiteral("Expecting operator but got '%1'. The valid operators are '=', '!=', '~', '!~', 'IN', "
                                "'NOT IN', 'IS' and 'IS NOT'.")
                     .arg(m_token.text));
            return nullptr;
        }
        advance();

        if (node->op == Node::Op::In || node->op == Node::Op::NotIn) {
            if (!isSymbol(QStringLiteral("("))) {
                // "IN unreleasedVersions()": a function that stands for a list.
                Node::Value value;
                if (!readValue(&value))
                    return nullptr;
                if (!value.function) {
                    fail(QStringLiteral("Expecting '(' but got '%1'.").arg(value.text));
                    return nullptr;
                }
                node->values.append(value);
                return node;
            }
            advance();
            while (true) {
                Node::Value value;
                if (!readValue(&value))
                    return nullptr;
                node->values.append(value);
                if (isSymbol(QStringLiteral(","))) {
                    advance();
                    continue;
                }
                if (isSymbol(QStringLiteral(")"))) {
                    advance();
                    break;
                }
                fail(QStringLiteral("Expecting ',' or ')' but got '%1'.").arg(atEnd() ? QStringLiteral("<EOF>") : m_token.text));
                return nullptr;
            }
            return node;
        }

        if (isWord(QStringLiteral("empty")) || isWord(QStringLiteral("null"))) {
            advance();
            if (node->op == Node::Op::Equals)
                node->op = Node::Op::IsEmpty;
            else if (node->op == Node::Op::NotEquals)
                node->op = Node::Op::IsNotEmpty;
            else {
                fail(QStringLiteral("The operator '~' cannot be used with EMPTY."));
                return nullptr;
            }
            return node;
        }
        Node::Value value;
        if (!readValue(&value))
            return nullptr;
        node->values.append(value);
        return node;
    }

    bool readField(QString *field)
    {
        if (m_token.type != Token::Type::Word && m_token.type != Token::Type::String)
            return fail(QStringLiteral("Expecting a field name but got '%1'.").arg(atEnd() ? QStringLiteral("<EOF>") : m_token.text));
        const QString name = m_token.text.toLower();
        const auto it = fieldAliases().constFind(name);
        if (it == fieldAliases().constEnd())
            return fail(QStringLiteral("Field '%1' does not exist or you do not have permission to view it.").arg(m_token.text),
                        false);
        *field = it.value();
        advance();
        return true;
    }

    bool readValue(Node::Value *value)
    {
        if (m_token.type == Token::Type::String) {
            value->text = m_token.text;
            advance();
            return true;
        }
        if (m_token.type != Token::Type::Word)
            return fail(QStringLiteral("Expecting a value but got '%1'.").arg(atEnd() ? QStringLiteral("<EOF>") : m_token.text));
        const QString word = m_token.text;
        advance();
        if (isSymbol(QStringLiteral("("))) {
            advance();
            if (!isSymbol(QStringLiteral(")")))
                return fail(QStringLiteral("Functions with arguments are not supported by the sandbox."));
            advance();
            const QString function = word.toLower();
            if (!JqlQuery::knownFunctions().contains(function))
                return fail(QStringLiteral("Unable to find JQL function '%1()'.").arg(word), false);
            value->text = function;
            value->function = true;
            return true;
        }
        value->text = word;
        return true;
    }

    bool isWord(const QString &lowerWord) const
    {
        return m_token.type == Token::Type::Word && m_token.text.compare(lowerWord, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const QString &symbol) const { return m_token.type == Token::Type::Symbol && m_token.text == symbol; }

    bool fail(const QString &message, bool syntax = true)
    {
        if (m_error.isEmpty())
            m_error = syntax ? QStringLiteral("Error in the JQL Query: %1").arg(message) : message;
        m_token = Token{};
        m_position = m_text.size();
        return false;
    }

    void advance()
    {
        while (m_position < m_text.size() && m_text.at(m_position).isSpace())
            ++m_position;
        if (m_position >= m_text.size()) {
            m_token = Token{};
            return;
        }
        const QChar c = m_text.at(m_position);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            qsizetype i = m_position + 1;
            for (; i < m_text.size() && m_text.at(i) != c; ++i) {
                if (m_text.at(i) == QLatin1Char('\\') && i + 1 < m_text.size())
                    ++i;
                value += m_text.at(i);
            }
            if (i >= m_text.size()) {
                fail(QStringLiteral("The quoted string %1 has not been completed.").arg(m_text.mid(m_position)));
                return;
            }
            m_position = i + 1;
            m_token = Token{Token::Type::String, value};
            return;
        }
        static const QStringList symbols = {QStringLiteral("!="), QStringLiteral("!~"), QStringLiteral("<="),
                                            QStringLiteral(">="), QStringLiteral("&&"), QStringLiteral("||"),
                                            QStringLiteral("="),  QStringLiteral("~"),  QStringLiteral("<"),
                                            QStringLiteral(">"),  QStringLiteral("("),  QStringLiteral(")"),
                                            QStringLiteral(","),  QStringLiteral("!")};
        for (const QString &symbol : symbols) {
            if (QStringView(m_text).mid(m_position).startsWith(symbol)) {
                m_position += symbol.size();
                // "||" is OR written as a symbol.
                m_token = symbol == QLatin1String("||") ? Token{Token::Type::Word, QStringLiteral("or")}
                                                         : Token{Token::Type::Symbol, symbol};
                return;
            }
        }
        // A word: letters, digits and the characters of keys, ids and custom field names.
        qsizetype end = m_position;
        while (end < m_text.size()) {
            const QChar ch = m_text.at(end);
            if (ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('-') || ch == QLatin1Char('.')
                || ch == QLatin1Char(':') || ch == QLatin1Char('@')) {
                ++end;
            } else if (ch == QLatin1Char('[')) {
                // cf[10016]
                const qsizetype close = m_text.indexOf(QLatin1Char(']'), end);
                if (close < 0)
                    break;
                end = close + 1;
            } else {
                break;
            }
        }
        if (end == m_position) {
            fail(QStringLiteral("The character '%1' is a reserved JQL character.").arg(c));
            return;
        }
        m_token = Token{Token::Type::Word, m_text.mid(m_position, end - m_position)};
        m_position = end;
    }

    QString m_text;
    qsizetype m_position = 0;
    Token m_token;
    QString m_error;
};

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const QStringList &JqlQuery::knownFields()
{
    static const QStringList fields = [] {
        QStringList list = fieldAliases().values();
        list.removeDuplicates();
        return list;
    }();
    return fields;
}

const QStringList &JqlQuery::knownFunctions()
{
    static const QStringList functions = {QStringLiteral("currentuser"),        QStringLiteral("unreleasedversions"),
                                          QStringLiteral("releasedversions"),   QStringLiteral("opensprints"),
                                          QStringLiteral("closedsprints"),      QStringLiteral("futuresprints"),
                                          QStringLiteral("empty")};
    return functions;
}

std::optional<JqlQuery> JqlQuery::parse(const QString &jql, QString *errorMessage)
{
    Parser parser(jql);
    JqlQuery query;
    if (!parser.atEnd() && !parser.atOrderBy()) {
        query.m_root = parser.parseOr();
        if (!query.m_root) {
            *errorMessage = parser.error();
            return std::nullopt;
        }
    }
    if (parser.atOrderBy()) {
        if (!parser.parseOrderBy(&query.m_orderBy)) {
            *errorMessage = parser.error();
            return std::nullopt;
        }
    } else if (!parser.atEnd() || !parser.error().isEmpty()) {
        *errorMessage = parser.error().isEmpty()
                            ? QStringLiteral("Error in the JQL Query: Expecting either 'OR' or 'AND' but got more text.")
                            : parser.error();
        return std::nullopt;
    }
    return query;
}

bool JqlQuery::matches(const Subject &subject, const FunctionExpander &expand) const
{
    std::function<bool(const Node &)> evaluate = [&](const Node &node) -> bool {
        switch (node.kind) {
        case Node::Kind::And:
            return evaluate(*node.left) && evaluate(*node.right);
        case Node::Kind::Or:
            return evaluate(*node.left) || evaluate(*node.right);
        case Node::Kind::Not:
            return !evaluate(*node.left);
        case Node::Kind::Clause:
            break;
        }
        if (node.op == Node::Op::Contains || node.op == Node::Op::NotContains) {
            const QString haystack = subject.text(node.field);
            const QString needle = searchedText(node.values.value(0).text);
            const bool found = haystack.contains(needle, Qt::CaseInsensitive);
            return node.op == Node::Op::Contains ? found : (!haystack.isEmpty() && !found);
        }
        const QList<QStringList> values = subject.values(node.field);
        if (node.op == Node::Op::Before || node.op == Node::Op::AtOrBefore || node.op == Node::Op::After
            || node.op == Node::Op::AtOrAfter) {
            const std::optional<QDateTime> bound = dateValue(node.values.value(0).text, QDateTime::currentDateTimeUtc());
            const std::optional<QDateTime> moment =
                values.isEmpty() || values.first().isEmpty() ? std::nullopt : storedMoment(values.first().first());
            if (!bound || !moment)
                return false;
            switch (node.op) {
            case Node::Op::Before: return *moment < *bound;
            case Node::Op::AtOrBefore: return *moment <= *bound;
            case Node::Op::After: return *moment > *bound;
            default: return *moment >= *bound;
            }
        }
        if (node.op == Node::Op::IsEmpty)
            return values.isEmpty();
        if (node.op == Node::Op::IsNotEmpty)
            return !values.isEmpty();

        QStringList wanted;
        for (const Node::Value &value : node.values) {
            if (value.function)
                wanted += expand(node.field, value.text);
            else
                wanted.append(value.text);
        }
        bool any = false;
        for (const QStringList &names : values) {
            for (const QString &name : names) {
                for (const QString &candidate : wanted) {
                    if (sameText(name, candidate))
                        any = true;
                }
            }
        }
        if (node.op == Node::Op::Equals || node.op == Node::Op::In)
            return any;
        // "!=" and NOT IN leave out issues whose field is empty, as Jira does.
        return !values.isEmpty() && !any;
    };
    return !m_root || evaluate(*m_root);
}

QList<QPair<QString, QString>> JqlQuery::literalValues() const
{
    QList<QPair<QString, QString>> pairs;
    std::function<void(const Node *)> walk = [&](const Node *node) {
        if (!node)
            return;
        walk(node->left.get());
        walk(node->right.get());
        if (node->kind != Node::Kind::Clause)
            return;
        for (const Node::Value &value : node->values) {
            if (!value.function)
                pairs.append({node->field, value.text});
        }
    };
    walk(m_root.get());
    return pairs;
}
