// The sandbox site: stress text for the views (markup in names, very long
// names and summaries).

#include "JiraSite.h"

#include "JiraSiteSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

namespace {

constexpr qsizetype kLongNameLength = 48;
constexpr qsizetype kLongTextLength = 10000;
const QString kCustomerReferenceField = u"customfield_10037"_s;

constexpr int kUnreadableDepth = 500;

// `content` at the bottom of bullet lists and list items nested `depth`
// node levels deep.
QJsonArray nestedInLists(QJsonArray content, int depth)
{
    for (int level = 0; level < depth; ++level) {
        const bool item = level % 2 == 0;
        content = QJsonArray{QJsonObject{{u"type"_s, item ? u"listItem"_s : u"bulletList"_s}, {u"content"_s, content}}};
    }
    return content;
}

// A heading whose level is text: one malformed node at the top.
QJsonObject withMalformedHeading(QJsonObject document, const QString &title)
{
    QJsonArray content = document.value(u"content"_s).toArray();
    content.prepend(QJsonObject{{u"type"_s, u"heading"_s},
                                {u"attrs"_s, QJsonObject{{u"level"_s, u"2"_s}}},
                                {u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, title}}}}});
    document.insert(u"content"_s, content);
    return document;
}

QString longName(const QString &name)
{
    return name + u' ' + QString(std::max<qsizetype>(8, kLongNameLength - name.size() - 1), u'W');
}

// Starts with an unbroken run (nothing to wrap at), then words.
QString longText(const QString &text)
{
    QString result = text + u' ' + QString(300, u'W');
    while (result.size() < kLongTextLength)
        result += u" wide words"_s;
    result.truncate(kLongTextLength);
    return result;
}

} // namespace

const QString &JiraSite::hostileMarkup()
{
    static const QString markup = u"<b>x</b> <img src=x onerror=alert(1)> <a href=\"javascript:alert(1)\">y</a>"_s;
    return markup;
}

void JiraSite::applyTextStress(TextStress stress)
{
    noteWrite();
    if (stress == TextStress::UnreadableDocuments) {
        applyUnreadableDocuments();
        return;
    }
    if (stress == TextStress::HostileLinks) {
        applyHostileLinks();
        return;
    }
    if (stress == TextStress::LocalPictures) {
        applyLocalPictures();
        return;
    }
    if (stress == TextStress::BigTables) {
        if (Issue *issue = findIssue(u"HBR-9"_s))
            issue->fields.insert(u"description"_s, bigTablesDescription(true));
        return;
    }
    const bool hostile = stress == TextStress::HostileMarkup;
    const auto name = [hostile](const QString &text) {
        return hostile ? text + u' ' + hostileMarkup() : longName(text);
    };
    const auto rename = [&](QJsonObject &object, const QString &key) {
        if (object.contains(key))
            object.insert(key, name(object.value(key).toString()));
    };
    const auto renameAll = [&](QJsonArray array, const QString &key) {
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonObject object = array.at(i).toObject();
            rename(object, key);
            array.replace(i, object);
        }
        return array;
    };

    for (QJsonObject &category : m_categories)
        rename(category, u"name"_s);
    for (QJsonObject &status : m_statuses)
        rename(status, u"name"_s);
    for (QJsonObject &resolution : m_resolutions)
        rename(resolution, u"name"_s);
    for (QJsonObject &priority : m_priorities)
        rename(priority, u"name"_s);
    for (QJsonObject &type : m_issueTypes)
        rename(type, u"name"_s);
    for (QJsonObject &user : m_users)
        rename(user, u"displayName"_s);
    for (QJsonObject &field : m_fields) {
        rename(field, u"name"_s);
        if (field.contains(u"sandboxOptions"_s))
            field.insert(u"sandboxOptions"_s, renameAll(field.value(u"sandboxOptions"_s).toArray(), u"value"_s));
        m_fieldById.insert(field.value(u"id"_s).toString(), field);
    }
    for (QJsonObject &project : m_projects) {
        rename(project, u"name"_s);
        project.insert(u"versions"_s, renameAll(project.value(u"versions"_s).toArray(), u"name"_s));
        project.insert(u"components"_s, renameAll(project.value(u"components"_s).toArray(), u"name"_s));
    }
    for (QJsonObject &board : m_boards) {
        rename(board, u"name"_s);
        board.insert(u"columns"_s, renameAll(board.value(u"columns"_s).toArray(), u"name"_s));
    }
    for (QJsonObject &sprint : m_sprints)
        rename(sprint, u"name"_s);

    for (Issue &issue : m_issues) {
        const QString summary = issue.fields.value(u"summary"_s).toString();
        issue.fields.insert(u"summary"_s, hostile ? summary + u' ' + hostileMarkup() : longText(summary));
        issue.fields.insert(kCustomerReferenceField,
                            hostile ? hostileMarkup() : longText(u"Customer reference"_s));
    }
}

void JiraSite::applyUnreadableDocuments()
{
    if (Issue *deep = findIssue(u"HBR-2"_s)) {
        QJsonObject description = deep->fields.value(u"description"_s).toObject();
        description.insert(u"content"_s, nestedInLists(description.value(u"content"_s).toArray(), kUnreadableDepth));
        deep->fields.insert(u"description"_s, description);
    }
    if (Issue *malformed = findIssue(u"HBR-3"_s)) {
        malformed->fields.insert(u"description"_s,
                                 withMalformedHeading(malformed->fields.value(u"description"_s).toObject(), u"Overview"_s));
        if (!malformed->comments.isEmpty()) {
            QJsonObject &comment = malformed->comments.first();
            comment.insert(u"body"_s, withMalformedHeading(comment.value(u"body"_s).toObject(), u"Findings"_s));
        }
    }
}

QJsonObject JiraSite::bigTablesDescription(bool withTables)
{
    constexpr int paragraphs = 200;
    constexpr int tables = 5;
    constexpr int rows = 41;
    constexpr int columns = 10;
    const auto text = [](const QString &text) {
        return QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}};
    };
    const auto paragraph = [&](const QString &line) {
        return QJsonObject{{u"type"_s, u"paragraph"_s}, {u"content"_s, text(line)}};
    };
    QJsonArray content;
    int table = 0;
    for (int p = 1; p <= paragraphs; ++p) {
        content.append(paragraph(
            u"Requirement %1: when the sync queue drains after a reconnect, pending edits are replayed in the "
            "order they were made, and a conflict keeps the newer change while the older one is shown for review."_s
                .arg(p)));
        if (!withTables || p % (paragraphs / tables) != 0)
            continue;
        ++table;
        QJsonArray tableRows;
        for (int r = 0; r < rows; ++r) {
            QJsonArray cells;
            for (int c = 1; c <= columns; ++c) {
                const QString cellText = r == 0 ? u"Column %1"_s.arg(c) : u"T%1 case %2.%3"_s.arg(table).arg(r).arg(c);
                cells.append(QJsonObject{{u"type"_s, r == 0 ? u"tableHeader"_s : u"tableCell"_s},
                                         {u"attrs"_s, QJsonObject{}},
                                         {u"content"_s, QJsonArray{paragraph(cellText)}}});
            }
            tableRows.append(QJsonObject{{u"type"_s, u"tableRow"_s}, {u"content"_s, cells}});
        }
        content.append(QJsonObject{
            {u"type"_s, u"table"_s},
            {u"attrs"_s, QJsonObject{{u"isNumberColumnEnabled"_s, false}, {u"layout"_s, u"default"_s}}},
            {u"content"_s, tableRows}});
    }
    return QJsonObject{{u"type"_s, u"doc"_s}, {u"version"_s, 1}, {u"content"_s, content}};
}

void JiraSite::applyHostileLinks()
{
    Issue *issue = findIssue(u"HBR-8"_s);
    if (!issue)
        return;
    const auto text = [](const QString &text) { return QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}; };
    const auto link = [](const QString &text, const QString &href) {
        return QJsonObject{{u"type"_s, u"text"_s},
                           {u"text"_s, text},
                           {u"marks"_s, QJsonArray{QJsonObject{{u"type"_s, u"link"_s},
                                                               {u"attrs"_s, QJsonObject{{u"href"_s, href}}}}}}};
    };
    const QJsonObject paragraph{
        {u"type"_s, u"paragraph"_s},
        {u"content"_s, QJsonArray{text(u"Links: "_s),
                                  link(u"mail the team"_s, u"mailto:a@b.invalid?attach=/etc/passwd&body=hi"_s),
                                  text(u", "_s),
                                  link(u"trusted docs"_s, u"https://trusted.example@evil.invalid/"_s),
                                  text(u", "_s),
                                  link(u"run a script"_s, u"javascript:alert(1)"_s),
                                  text(u", "_s),
                                  link(u"a local file"_s, u"file:///etc/passwd"_s),
                                  text(u", "_s),
                                  link(u"inline data"_s, u"data:text/html,<b>x</b>"_s),
                                  text(u"."_s)}}};
    QJsonObject description = issue->fields.value(u"description"_s).toObject();
    QJsonArray content = description.value(u"content"_s).toArray();
    content.prepend(paragraph);
    description.insert(u"content"_s, content);
    issue->fields.insert(u"description"_s, description);
}

void JiraSite::applyLocalPictures()
{
    m_localPictures = std::make_shared<QTemporaryDir>();
    if (!m_localPictures->isValid()) {
        m_localPictures.reset();
        return;
    }
    QDirIterator files(kDataDir + u"files"_s, {u"*.png"_s, u"*.svg"_s}, QDir::Files);
    while (files.hasNext()) {
        const QString from = files.next();
        QFile::copy(from, m_localPictures->filePath(QFileInfo(from).fileName()));
    }
}
