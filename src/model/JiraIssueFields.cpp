#include "model/JiraIssueFields.h"

#include "model/CardFieldDisplay.h"

namespace {

const QLatin1String kSummary("summary");
const QLatin1String kDescription("description");

// A typed field: absent when the key is missing or null; otherwise it must
// decode as its type, and a failure fails the whole issue.
template<class T>
void readTyped(std::optional<T> &out, const QJsonObject &object, QLatin1String key, const CodingPath &parent)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return;
    out = JsonCodec<T>::decode(value, CodingPath(parent, key));
}

template<class T>
void writeTyped(const std::optional<T> &field, QJsonObject &object, QLatin1String key, const CodingPath &parent)
{
    if (field)
        object.insert(key, JsonCodec<T>::encode(*field, CodingPath(parent, key)));
}

// The description: a document; else non-empty text wrapped into one
// paragraph; else absent. Never fails.
std::optional<ADFDocument> readDescription(const QJsonObject &object, const CodingPath &parent)
{
    const QJsonValue value = object.value(kDescription);
    if (value.isObject()) {
        try {
            return JsonCodec<ADFDocument>::decode(value, CodingPath(parent, kDescription));
        } catch (const DecodingError &) {
            return std::nullopt; // an object is never text either
        }
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (!text.isEmpty())
            return ADFDocument::fromPlainText(text);
    }
    return std::nullopt;
}

bool additionalFieldsEqual(const QHash<QString, AnyCodableValue> &a, const QHash<QString, AnyCodableValue> &b)
{
    if (a.size() != b.size())
        return false;
    bool exactKeys = true;
    for (auto it = a.cbegin(), end = a.cend(); it != end; ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend()) {
            exactKeys = false;
            break;
        }
        if (!(it.value() == other.value()))
            return false;
    }
    if (exactKeys)
        return true;
    // Keys that are equal only under canonical equivalence.
    for (auto it = a.cbegin(), end = a.cend(); it != end; ++it) {
        bool found = false;
        for (auto jt = b.cbegin(), bend = b.cend(); jt != bend; ++jt) {
            if (textEquals(it.key(), jt.key())) {
                if (!(it.value() == jt.value()))
                    return false;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

const QSet<QString> &JiraIssueFields::knownFieldKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const char *key : {"summary", "description", "status", "issuetype", "priority", "assignee",
                                "reporter", "creator", "project", "created", "updated", "duedate",
                                "resolutiondate", "resolution", "labels", "fixVersions", "components",
                                "attachment", "comment", "subtasks", "parent", "issuelinks", "watches", "votes",
                                "worklog", "timetracking", "sprint", "epic", "storyPoints"})
            set.insert(QString::fromLatin1(key));
        return set;
    }();
    return keys;
}

bool operator==(const JiraIssueFields &a, const JiraIssueFields &b)
{
    if (&a == &b)
        return true;
    // Cheap members first; the result does not depend on the order.
    return jsonEquals(a.storyPoints, b.storyPoints) && a.additionalFields.size() == b.additionalFields.size()
        && textEquals(a.summary, b.summary) && jsonEquals(a.updated, b.updated)
        && jsonEquals(a.created, b.created) && jsonEquals(a.duedate, b.duedate)
        && jsonEquals(a.resolutiondate, b.resolutiondate) && jsonEquals(a.status, b.status)
        && jsonEquals(a.issuetype, b.issuetype) && jsonEquals(a.priority, b.priority)
        && jsonEquals(a.assignee, b.assignee) && jsonEquals(a.reporter, b.reporter)
        && jsonEquals(a.creator, b.creator) && jsonEquals(a.resolution, b.resolution)
        && jsonEquals(a.labels, b.labels) && jsonEquals(a.fixVersions, b.fixVersions)
        && jsonEquals(a.components, b.components) && jsonEquals(a.parent, b.parent)
        && jsonEquals(a.watches, b.watches) && jsonEquals(a.votes, b.votes)
        && jsonEquals(a.timetracking, b.timetracking) && jsonEquals(a.sprint, b.sprint)
        && jsonEquals(a.epic, b.epic) && jsonEquals(a.project, b.project)
        && jsonEquals(a.issuelinks, b.issuelinks) && jsonEquals(a.subtasks, b.subtasks)
        && jsonEquals(a.attachment, b.attachment) && jsonEquals(a.description, b.description)
        && jsonEquals(a.comment, b.comment) && jsonEquals(a.worklog, b.worklog)
        && additionalFieldsEqual(a.additionalFields, b.additionalFields);
}

JiraIssueFields JsonCodec<JiraIssueFields>::decode(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const QJsonObject object = value.toObject();
    JiraIssueFields fields;

    fields.description = readDescription(object, path);

    const QJsonValue summary = object.value(kSummary);
    if (summary.isUndefined())
        JsonErrors::keyNotFound(CodingPath(path, kSummary));
    fields.summary = JsonCodec<QString>::decode(summary, CodingPath(path, kSummary));

    readTyped(fields.status, object, QLatin1String("status"), path);
    readTyped(fields.issuetype, object, QLatin1String("issuetype"), path);
    readTyped(fields.priority, object, QLatin1String("priority"), path);
    readTyped(fields.assignee, object, QLatin1String("assignee"), path);
    readTyped(fields.reporter, object, QLatin1String("reporter"), path);
    readTyped(fields.creator, object, QLatin1String("creator"), path);
    readTyped(fields.project, object, QLatin1String("project"), path);
    readTyped(fields.created, object, QLatin1String("created"), path);
    readTyped(fields.updated, object, QLatin1String("updated"), path);
    readTyped(fields.duedate, object, QLatin1String("duedate"), path);
    readTyped(fields.resolutiondate, object, QLatin1String("resolutiondate"), path);
    readTyped(fields.resolution, object, QLatin1String("resolution"), path);
    readTyped(fields.labels, object, QLatin1String("labels"), path);
    readTyped(fields.fixVersions, object, QLatin1String("fixVersions"), path);
    readTyped(fields.components, object, QLatin1String("components"), path);
    readTyped(fields.attachment, object, QLatin1String("attachment"), path);
    readTyped(fields.comment, object, QLatin1String("comment"), path);
    readTyped(fields.subtasks, object, QLatin1String("subtasks"), path);
    readTyped(fields.parent, object, QLatin1String("parent"), path);
    readTyped(fields.issuelinks, object, QLatin1String("issuelinks"), path);
    readTyped(fields.watches, object, QLatin1String("watches"), path);
    readTyped(fields.votes, object, QLatin1String("votes"), path);
    readTyped(fields.worklog, object, QLatin1String("worklog"), path);
    readTyped(fields.timetracking, object, QLatin1String("timetracking"), path);
    readTyped(fields.sprint, object, QLatin1String("sprint"), path);
    readTyped(fields.epic, object, QLatin1String("epic"), path);
    readTyped(fields.storyPoints, object, QLatin1String("storyPoints"), path);

    const QSet<QString> &excluded = CardFieldDisplay::excludedFieldIds();
    const QSet<QString> &standard = CardFieldDisplay::standardFieldIds();
    fields.additionalFields.reserve(object.size());
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
        const QJsonValue member = it.value();
        if (member.isNull() || member.isUndefined())
            continue;
        const QString key = it.key();
        if (excluded.contains(key) || standard.contains(key))
            continue;
        try {
            fields.additionalFields.insert(key, AnyCodableValue::fromJsonValue(member, CodingPath(path, key)));
        } catch (const DecodingError &) {
            // An untyped field that cannot be read is dropped; it never fails the issue.
        }
    }
    fields.additionalFields.squeeze();
    return fields;
}

QJsonValue JsonCodec<JiraIssueFields>::encode(const JiraIssueFields &fields, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kSummary, fields.summary);
    writeTyped(fields.description, object, kDescription, path);
    writeTyped(fields.status, object, QLatin1String("status"), path);
    writeTyped(fields.issuetype, object, QLatin1String("issuetype"), path);
    writeTyped(fields.priority, object, QLatin1String("priority"), path);
    writeTyped(fields.assignee, object, QLatin1String("assignee"), path);
    writeTyped(fields.reporter, object, QLatin1String("reporter"), path);
    writeTyped(fields.creator, object, QLatin1String("creator"), path);
    writeTyped(fields.project, object, QLatin1String("project"), path);
    writeTyped(fields.created, object, QLatin1String("created"), path);
    writeTyped(fields.updated, object, QLatin1String("updated"), path);
    writeTyped(fields.duedate, object, QLatin1String("duedate"), path);
    writeTyped(fields.resolutiondate, object, QLatin1String("resolutiondate"), path);
    writeTyped(fields.resolution, object, QLatin1String("resolution"), path);
    writeTyped(fields.labels, object, QLatin1String("labels"), path);
    writeTyped(fields.fixVersions, object, QLatin1String("fixVersions"), path);
    writeTyped(fields.components, object, QLatin1String("components"), path);
    writeTyped(fields.attachment, object, QLatin1String("attachment"), path);
    writeTyped(fields.comment, object, QLatin1String("comment"), path);
    writeTyped(fields.subtasks, object, QLatin1String("subtasks"), path);
    writeTyped(fields.parent, object, QLatin1String("parent"), path);
    writeTyped(fields.issuelinks, object, QLatin1String("issuelinks"), path);
    writeTyped(fields.watches, object, QLatin1String("watches"), path);
    writeTyped(fields.votes, object, QLatin1String("votes"), path);
    writeTyped(fields.worklog, object, QLatin1String("worklog"), path);
    writeTyped(fields.timetracking, object, QLatin1String("timetracking"), path);
    writeTyped(fields.sprint, object, QLatin1String("sprint"), path);
    writeTyped(fields.epic, object, QLatin1String("epic"), path);
    writeTyped(fields.storyPoints, object, QLatin1String("storyPoints"), path);

    const QSet<QString> &known = JiraIssueFields::knownFieldKeys();
    for (auto it = fields.additionalFields.cbegin(), end = fields.additionalFields.cend(); it != end; ++it) {
        if (known.contains(it.key()))
            continue;
        object.insert(it.key(), it.value().toJsonValue(CodingPath(path, it.key())));
    }
    return object;
}
