#include "board/BoardIssueFacts.h"

#include "model/JiraIssue.h"

namespace {

// The grouping values of one issue, as the lanes name them.
std::optional<BoardGroupValue> epicOf(const JiraIssueFields &fields)
{
    if (fields.parent && fields.parent->fields && fields.parent->fields->issuetype) {
        const JiraIssueType &type = *fields.parent->fields->issuetype;
        const bool isEpic = type.name.compare(QLatin1String("epic"), Qt::CaseInsensitive) == 0
            || (type.hierarchyLevel && *type.hierarchyLevel >= 1);
        if (isEpic) {
            const QString &key = fields.parent->key;
            return BoardGroupValue{key, fields.parent->fields->summary.value_or(key), std::nullopt};
        }
    }
    if (fields.epic && fields.epic->key) {
        const auto &epic = *fields.epic;
        QString name = epic.name ? *epic.name : epic.summary ? *epic.summary : *epic.key;
        std::optional<QString> color;
        if (epic.color && epic.color->key)
            color = *epic.color->key;
        return BoardGroupValue{*epic.key, name, color};
    }
    return std::nullopt;
}

} // namespace

BoardIssueFacts BoardIssueFacts::of(const JiraIssue &issue)
{
    const JiraIssueFields &fields = issue.fields();
    BoardIssueFacts facts;
    facts.key = issue.key();
    facts.rowKey = rowKeyOf(issue.key());
    facts.searchKey = BoardIssueFacts::searchForm(issue.key());
    facts.searchSummary = BoardIssueFacts::searchForm(fields.summary);
    if (fields.issuetype)
        facts.issueTypeId = fields.issuetype->id;
    if (fields.assignee) {
        facts.assigneeAccountId = fields.assignee->accountId;
        facts.assignee = BoardGroupValue{fields.assignee->accountId, fields.assignee->displayName, std::nullopt};
    }
    facts.statusCategoryDone = fields.status && fields.status->statusCategory
        && fields.status->statusCategory->key == QLatin1String("done");
    if (facts.statusCategoryDone) {
        std::optional<QDateTime> date;
        if (fields.resolutiondate)
            date = JiraIssue::parseTimestamp(*fields.resolutiondate);
        if (!date && fields.updated)
            date = JiraIssue::parseTimestamp(*fields.updated);
        if (date)
            facts.expiryDateMs = date->toMSecsSinceEpoch();
    }
    facts.epic = epicOf(fields);
    if (fields.parent) {
        const QString &key = fields.parent->key;
        QString name = key;
        if (fields.parent->fields && fields.parent->fields->summary)
            name = *fields.parent->fields->summary;
        facts.parent = BoardGroupValue{key, name, std::nullopt};
    }
    return facts;
}

QString BoardIssueFacts::searchForm(const QString &text)
{
    // Plain ASCII, as most keys and summaries are, is already in NFC and
    // only its capitals change: a board's thousands of issues take this
    // way, and a text without capitals is shared as it is.
    bool capitals = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return text.normalized(QString::NormalizationForm_C).toLower();
        capitals = capitals || (u >= u'A' && u <= u'Z');
    }
    if (!capitals)
        return text;
    QString lower = text;
    for (QChar &c : lower) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}
