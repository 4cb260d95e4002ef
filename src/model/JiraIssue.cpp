#include "model/JiraIssue.h"

#include "model/JsonMembers.h"

struct JiraIssue::Data : QSharedData
{
    QString id;
    QString key;
    std::optional<QString> self;
    JiraIssueFields fields;
    std::optional<QString> renderedDescription;
};

namespace {

using JsonMembers::requiredString;

const QLatin1String kIssueId("id");
const QLatin1String kKey("key");
const QLatin1String kSelf("self");
const QLatin1String kFields("fields");
const QLatin1String kRenderedFields("renderedFields");
const QLatin1String kRenderedDescription("description");

} // namespace

JiraIssue::JiraIssue() : d(new Data) {}

JiraIssue::JiraIssue(QString id, QString key, std::optional<QString> self, JiraIssueFields fields) : d(new Data)
{
    d->id = std::move(id);
    d->key = std::move(key);
    d->self = std::move(self);
    d->fields = std::move(fields);
}

JiraIssue::JiraIssue(const JiraIssue &other) = default;
JiraIssue::JiraIssue(JiraIssue &&other) noexcept = default;
JiraIssue &JiraIssue::operator=(const JiraIssue &other) = default;
JiraIssue &JiraIssue::operator=(JiraIssue &&other) noexcept = default;
JiraIssue::~JiraIssue() = default;

const QString &JiraIssue::id() const noexcept
{
    return d->id;
}

const QString &JiraIssue::key() const noexcept
{
    return d->key;
}

const std::optional<QString> &JiraIssue::self() const noexcept
{
    return d->self;
}

const JiraIssueFields &JiraIssue::fields() const noexcept
{
    return d->fields;
}

const std::optional<QString> &JiraIssue::renderedDescription() const noexcept
{
    return d->renderedDescription;
}

void JiraIssue::setRenderedDescription(std::optional<QString> html)
{
    d->renderedDescription = std::move(html);
}

void JiraIssue::setId(QString id)
{
    d->id = std::move(id);
}

void JiraIssue::setKey(QString key)
{
    d->key = std::move(key);
}

void JiraIssue::setSelf(std::optional<QString> self)
{
    d->self = std::move(self);
}

void JiraIssue::setFields(JiraIssueFields fields)
{
    d->fields = std::move(fields);
}

JiraIssueFields &JiraIssue::mutableFields()
{
    return d->fields;
}

const IssueTimestampFormat &JiraIssue::timestampFormatter()
{
    static const IssueTimestampFormat format(IssueTimestampFormat::Pattern::DateTimeWithFraction);
    return format;
}

const IssueTimestampFormat &JiraIssue::timestampFormatterNoFraction()
{
    static const IssueTimestampFormat format(IssueTimestampFormat::Pattern::DateTimeNoFraction);
    return format;
}

std::optional<QDateTime> JiraIssue::parseTimestamp(QStringView text)
{
    if (std::optional<QDateTime> instant = timestampFormatter().parse(text))
        return instant;
    return timestampFormatterNoFraction().parse(text);
}

bool operator==(const JiraIssue &a, const JiraIssue &b)
{
    if (a.d == b.d)
        return true;
    const JiraIssue::Data &x = *a.d;
    const JiraIssue::Data &y = *b.d;
    return textEquals(x.id, y.id) && textEquals(x.key, y.key) && jsonEquals(x.self, y.self) && x.fields == y.fields
           && jsonEquals(x.renderedDescription, y.renderedDescription);
}

JiraIssue JsonCodec<JiraIssue>::decode(const JsonView &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();

    QString id = requiredString(object, kIssueId, path);
    QString key = requiredString(object, kKey, path);
    std::optional<QString> self;
    const JsonView selfValue = object.value(kSelf);
    if (!selfValue.isUndefined() && !selfValue.isNull())
        self = JsonCodec<QString>::decode(selfValue, CodingPath(path, kSelf));

    const CodingPath fieldsPath(path, kFields);
    const JsonView fieldsValue = object.value(kFields);
    if (fieldsValue.isUndefined())
        JsonErrors::keyNotFound(fieldsPath);
    JiraIssue issue(std::move(id), std::move(key), std::move(self),
                    JsonCodec<JiraIssueFields>::decode(fieldsValue, fieldsPath));
    // Rendered fields are a courtesy of the server: a shape other than an
    // object holding a text leaves the issue without them.
    const JsonView rendered = object.value(kRenderedFields);
    if (rendered.isObject()) {
        const JsonView description = rendered.toObject().value(kRenderedDescription);
        if (description.isString())
            issue.setRenderedDescription(JsonCodec<QString>::decode(description, CodingPath(path, kRenderedFields)));
    }
    return issue;
}

QJsonValue JsonCodec<JiraIssue>::encode(const JiraIssue &issue, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kIssueId, issue.id());
    object.insert(kKey, issue.key());
    if (issue.self())
        object.insert(kSelf, *issue.self());
    object.insert(kFields, JsonCodec<JiraIssueFields>::encode(issue.fields(), CodingPath(path, kFields)));
    if (issue.renderedDescription())
        object.insert(kRenderedFields, QJsonObject{{kRenderedDescription, *issue.renderedDescription()}});
    return object;
}
