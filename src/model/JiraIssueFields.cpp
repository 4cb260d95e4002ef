#include "model/JiraIssueFields.h"

#include "model/ADFTextSalvage.h"
#include "model/CardFieldDisplay.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

const QLatin1String kSummary("summary");
const QLatin1String kDescription("description");

// A typed field: absent when the key is missing or null; otherwise it must
// decode as its type, and a failure fails the whole issue.
template<class Optional>
void writeTyped(const Optional &field, QJsonObject &object, QLatin1String key, const CodingPath &parent)
{
    using T = typename IsStdOptional<Optional>::Inner;
    if (field)
        object.insert(key, JsonCodec<T>::encode(*field, CodingPath(parent, key)));
}

struct DescriptionRead
{
    std::optional<ADFDocument> document;
    std::optional<QString> unreadableText;
};

// The description: a document; else non-empty text wrapped into one
// paragraph; else absent. Never fails: a value that is there but reads as
// neither (a document that does not decode) is kept as unreadable, with
// whatever text can be found in it.
DescriptionRead readDescription(const JsonView &value, const CodingPath &parent)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isObject()) {
        try {
            return {JsonCodec<ADFDocument>::decode(value, CodingPath(parent, kDescription)), std::nullopt};
        } catch (const DecodingError &) {
            return {std::nullopt, ADFTextSalvage::plainText(value)}; // an object is never text either
        }
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (!text.isEmpty())
            return {ADFDocument::fromPlainText(text), std::nullopt};
        return {};
    }
    return {std::nullopt, QString()};
}

bool additionalFieldsEqual(const AdditionalFieldMap &a, const AdditionalFieldMap &b)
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
        && jsonEquals(a.unreadableDescription, b.unreadableDescription)
        && jsonEquals(a.comment, b.comment) && jsonEquals(a.worklog, b.worklog)
        && additionalFieldsEqual(a.additionalFields, b.additionalFields);
}

namespace {

// The typed members, in the order they are read (and so the order their
// errors are found in).
enum TypedKey : int {
    Description, Summary, Status, Issuetype, Priority, Assignee, Reporter, Creator, Project, Created, Updated,
    Duedate, Resolutiondate, Resolution, Labels, FixVersions, Components, Attachment, Comment, Subtasks,
    Parent, Issuelinks, Watches, Votes, Worklog, Timetracking, Sprint, Epic, StoryPoints, TypedKeyCount
};

constexpr QLatin1String typedKeyNames[TypedKeyCount] = {
    QLatin1String("description"), QLatin1String("summary"), QLatin1String("status"),
    QLatin1String("issuetype"), QLatin1String("priority"), QLatin1String("assignee"),
    QLatin1String("reporter"), QLatin1String("creator"), QLatin1String("project"),
    QLatin1String("created"), QLatin1String("updated"), QLatin1String("duedate"),
    QLatin1String("resolutiondate"), QLatin1String("resolution"), QLatin1String("labels"),
    QLatin1String("fixVersions"), QLatin1String("components"), QLatin1String("attachment"),
    QLatin1String("comment"), QLatin1String("subtasks"), QLatin1String("parent"),
    QLatin1String("issuelinks"), QLatin1String("watches"), QLatin1String("votes"),
    QLatin1String("worklog"), QLatin1String("timetracking"), QLatin1String("sprint"),
    QLatin1String("epic"), QLatin1String("storyPoints"),
};

// The typed fields the app asks the site for, in the order it asks; the
// watches, votes, work log, epic and story points are read only where a
// reply carries them.
constexpr TypedKey requestedTypedKeys[] = {
    Summary, Status, Issuetype, Priority, Assignee, Reporter, Created, Updated, Duedate, Labels, Components,
    FixVersions, Resolution, Description, Parent, Subtasks, Issuelinks, Comment, Attachment, Project, Creator,
    Timetracking, Sprint, Resolutiondate,
};

} // namespace

const QSet<QString> &JiraIssueFields::knownFieldKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const QLatin1String key : typedKeyNames)
            set.insert(QString(key));
        return set;
    }();
    return keys;
}

const QStringList &JiraIssueFields::requestedFieldKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const TypedKey key : requestedTypedKeys)
            list.append(QString(typedKeyNames[key]));
        return list;
    }();
    return keys;
}

namespace {

// The typed keys by their length: an issue has a hundred keys or more, most
// of them custom field ids longer than any typed key.
struct TypedKeysByLength
{
    static constexpr qsizetype longest = 16;
    static constexpr int perLength = 12;
    std::array<std::array<qint8, perLength>, longest + 1> keys; // each list ends with -1

    TypedKeysByLength()
    {
        for (auto &list : keys)
            list.fill(-1);
        for (int i = 0; i < TypedKeyCount; ++i) {
            Q_ASSERT(typedKeyNames[i].size() <= longest);
            auto &list = keys[size_t(typedKeyNames[i].size())];
            const auto free = std::find(list.begin(), list.end(), qint8(-1));
            Q_ASSERT(free != list.end());
            *free = qint8(i);
        }
    }
};

int typedKeyOf(QByteArrayView key)
{
    static const TypedKeysByLength table;
    if (key.isEmpty() || key.size() > TypedKeysByLength::longest)
        return -1;
    for (const qint8 i : table.keys[size_t(key.size())]) {
        if (i < 0)
            break;
        const QLatin1String name = typedKeyNames[i];
        if (name.front() == key.front() && std::memcmp(name.data(), key.data(), size_t(key.size())) == 0)
            return i;
    }
    return -1;
}

template<class T>
void readTyped(std::optional<T> &out, const JsonView *members, TypedKey key, const CodingPath &parent)
{
    const JsonView &value = members[key];
    if (value.isUndefined() || value.isNull())
        return;
    out = JsonCodec<T>::decode(value, CodingPath(parent, typedKeyNames[key]));
}

// A value of the issue's own (comments, links, watches, ...).
template<class T>
void readTyped(SharedOptional<T> &out, const JsonView *members, TypedKey key, const CodingPath &parent)
{
    const JsonView &value = members[key];
    if (value.isUndefined() || value.isNull())
        return;
    out = JsonCodec<T>::decode(value, CodingPath(parent, typedKeyNames[key]));
}

// A value that recurs across the issues of a reply (people, status, project,
// versions, ...): equal ones share one copy.
template<class T>
void readShared(SharedOptional<T> &out, const JsonView *members, TypedKey key, const CodingPath &parent)
{
    const JsonView &value = members[key];
    if (value.isUndefined() || value.isNull())
        return;
    // The codec a record's SharedOptional member decodes with, so that the
    // same user shares one copy as an assignee and as a comment's author.
    out = JsonSharing::decode<T, DefaultJsonCodec<SharedOptional<T>>>(value, CodingPath(parent, typedKeyNames[key]));
}

// Whether a member that is not typed is kept among the additional fields.
bool keptAsAdditional(const QString &key)
{
    return !CardFieldDisplay::excludedFieldIds().contains(key) && !CardFieldDisplay::standardFieldIds().contains(key);
}

// keptAsAdditional, decided once per typed key: the fields never kept are
// all typed ones, so any other key is kept without looking it up.
struct AdditionalFieldFilter
{
    bool keptTyped[TypedKeyCount] = {};
    bool othersKept = true; // every field never kept is a typed one

    static const AdditionalFieldFilter &instance()
    {
        static const AdditionalFieldFilter filter = [] {
            AdditionalFieldFilter f;
            for (int i = 0; i < TypedKeyCount; ++i)
                f.keptTyped[i] = keptAsAdditional(QString(typedKeyNames[i]));
            const auto allTyped = [](const QSet<QString> &ids) {
                for (const QString &id : ids) {
                    if (typedKeyOf(QByteArrayView(id.toUtf8())) < 0)
                        return false;
                }
                return true;
            };
            f.othersKept = allTyped(CardFieldDisplay::excludedFieldIds()) && allTyped(CardFieldDisplay::standardFieldIds());
            return f;
        }();
        return filter;
    }

    // Whether a key that is not a typed one is kept.
    bool keptOther(const QString &key) const { return othersKept || keptAsAdditional(key); }
};

} // namespace

JiraIssueFields JsonCodec<JiraIssueFields>::decode(const JsonView &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();
    JiraIssueFields fields;

    // One pass over the members: the typed ones by name (a repeated key means
    // its last value); every one not excluded is also an additional field.
    JsonView typed[TypedKeyCount];
    QVarLengthArray<std::pair<QString, JsonView>, 64> members; // the ones kept as additional fields
    qsizetype present = 0; // of those, the ones that are not null
    const AdditionalFieldFilter &filter = AdditionalFieldFilter::instance();
    // The keys met with a value so far, as one bit of each key's hash. A null
    // only takes away an earlier value of its key: when its key's bit is not
    // set there is none, and the null is passed over without its key's text
    // being made. Issues carry many null custom fields.
    std::uint64_t keyBits[4] = {};
    object.forEachWrittenRaw([&](QByteArrayView keyBytes, const QString &keyText, const JsonView &member) {
        const int typedKey = keyText.isNull() ? typedKeyOf(keyBytes) : typedKeyOf(QByteArrayView(keyText.toUtf8()));
        if (typedKey >= 0)
            typed[typedKey] = member;
        if (typedKey >= 0 && !filter.keptTyped[typedKey])
            return;
        const bool hasValue = !member.isNull() && !member.isUndefined();
        if (keyText.isNull()) {
            const size_t hash = JsonTextInterner::hashOf(keyBytes);
            std::uint64_t &word = keyBits[(hash >> 6) & 3];
            const std::uint64_t bit = std::uint64_t(1) << (hash & 63);
            if (hasValue)
                word |= bit;
            else if (!(word & bit))
                return;
        }
        const QString key = keyText.isNull() ? JsonObjectView::keyText(keyBytes) : keyText;
        if (typedKey < 0 && !filter.keptOther(key))
            return;
        if (hasValue)
            ++present;
        members.append({key, member});
    });

    DescriptionRead description = readDescription(typed[Description], path);
    fields.description = std::move(description.document);
    fields.unreadableDescription = std::move(description.unreadableText);

    if (typed[Summary].isUndefined())
        JsonErrors::keyNotFound(CodingPath(path, kSummary));
    fields.summary = JsonCodec<QString>::decode(typed[Summary], CodingPath(path, kSummary));

    readShared(fields.status, typed, Status, path);
    readShared(fields.issuetype, typed, Issuetype, path);
    readShared(fields.priority, typed, Priority, path);
    readShared(fields.assignee, typed, Assignee, path);
    readShared(fields.reporter, typed, Reporter, path);
    readShared(fields.creator, typed, Creator, path);
    readShared(fields.project, typed, Project, path);
    readTyped(fields.created, typed, Created, path);
    readTyped(fields.updated, typed, Updated, path);
    readTyped(fields.duedate, typed, Duedate, path);
    readTyped(fields.resolutiondate, typed, Resolutiondate, path);
    readShared(fields.resolution, typed, Resolution, path);
    readShared(fields.labels, typed, Labels, path);
    readShared(fields.fixVersions, typed, FixVersions, path);
    readShared(fields.components, typed, Components, path);
    readTyped(fields.attachment, typed, Attachment, path);
    readTyped(fields.comment, typed, Comment, path);
    readTyped(fields.subtasks, typed, Subtasks, path);
    readShared(fields.parent, typed, Parent, path);
    readTyped(fields.issuelinks, typed, Issuelinks, path);
    readTyped(fields.watches, typed, Watches, path);
    readTyped(fields.votes, typed, Votes, path);
    readTyped(fields.worklog, typed, Worklog, path);
    readTyped(fields.timetracking, typed, Timetracking, path);
    readShared(fields.sprint, typed, Sprint, path);
    readShared(fields.epic, typed, Epic, path);
    readTyped(fields.storyPoints, typed, StoryPoints, path);

    if (present > 0)
        fields.additionalFields.reserve(present);
    for (const auto &[key, member] : members) {
        if (member.isNull() || member.isUndefined()) {
            fields.additionalFields.remove(key); // a later null replaces an earlier value
            continue;
        }
        try {
            fields.additionalFields.insert(key, AnyCodableValue::fromJson(member, CodingPath(path, key)));
        } catch (const DecodingError &) {
            // An untyped field that cannot be read is dropped; it never fails the issue.
            fields.additionalFields.remove(key);
        }
    }
    // Room was made for every value present; a repeated key or a value that
    // could not be read leaves some unused.
    if (fields.additionalFields.size() < present)
        fields.additionalFields.squeeze();
    return fields;
}

QJsonValue JsonCodec<JiraIssueFields>::encode(const JiraIssueFields &fields, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kSummary, fields.summary);
    writeTyped(fields.description, object, kDescription, path);
    writeTyped(fields.status, object, typedKeyNames[Status], path);
    writeTyped(fields.issuetype, object, typedKeyNames[Issuetype], path);
    writeTyped(fields.priority, object, typedKeyNames[Priority], path);
    writeTyped(fields.assignee, object, typedKeyNames[Assignee], path);
    writeTyped(fields.reporter, object, typedKeyNames[Reporter], path);
    writeTyped(fields.creator, object, typedKeyNames[Creator], path);
    writeTyped(fields.project, object, typedKeyNames[Project], path);
    writeTyped(fields.created, object, typedKeyNames[Created], path);
    writeTyped(fields.updated, object, typedKeyNames[Updated], path);
    writeTyped(fields.duedate, object, typedKeyNames[Duedate], path);
    writeTyped(fields.resolutiondate, object, typedKeyNames[Resolutiondate], path);
    writeTyped(fields.resolution, object, typedKeyNames[Resolution], path);
    writeTyped(fields.labels, object, typedKeyNames[Labels], path);
    writeTyped(fields.fixVersions, object, typedKeyNames[FixVersions], path);
    writeTyped(fields.components, object, typedKeyNames[Components], path);
    writeTyped(fields.attachment, object, typedKeyNames[Attachment], path);
    writeTyped(fields.comment, object, typedKeyNames[Comment], path);
    writeTyped(fields.subtasks, object, typedKeyNames[Subtasks], path);
    writeTyped(fields.parent, object, typedKeyNames[Parent], path);
    writeTyped(fields.issuelinks, object, typedKeyNames[Issuelinks], path);
    writeTyped(fields.watches, object, typedKeyNames[Watches], path);
    writeTyped(fields.votes, object, typedKeyNames[Votes], path);
    writeTyped(fields.worklog, object, typedKeyNames[Worklog], path);
    writeTyped(fields.timetracking, object, typedKeyNames[Timetracking], path);
    writeTyped(fields.sprint, object, typedKeyNames[Sprint], path);
    writeTyped(fields.epic, object, typedKeyNames[Epic], path);
    writeTyped(fields.storyPoints, object, typedKeyNames[StoryPoints], path);

    const QSet<QString> &known = JiraIssueFields::knownFieldKeys();
    for (auto it = fields.additionalFields.cbegin(), end = fields.additionalFields.cend(); it != end; ++it) {
        if (known.contains(it.key()))
            continue;
        object.insert(it.key(), it.value().toJsonValue(CodingPath(path, it.key())));
    }
    return object;
}
