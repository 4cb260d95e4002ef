#pragma once

#include "model/IssueTimestampFormat.h"
#include "model/JsonCodec.h"

#include <QSharedDataPointer>
#include <QString>

#include <optional>

struct JiraIssueFields;

// One Jira issue as the REST API returns it: id, key, the "self" text and the
// fields object (JiraIssueFields, in JiraIssueFields.h, included below).
//
// Issues are the bulk of every board, so a JiraIssue is one pointer to
// implicitly shared, immutable-by-default data: copying is a reference-count
// increment, and comparing two copies of one decoded issue is a pointer
// comparison. Otherwise equality compares id, key, self and then the fields,
// stopping at the first difference. The setters detach.
//
// Identity (in lists): id().
class JiraIssue
{
public:
    JiraIssue(); // empty id, key and summary
    JiraIssue(QString id, QString key, std::optional<QString> self, JiraIssueFields fields);
    JiraIssue(const JiraIssue &other);
    JiraIssue(JiraIssue &&other) noexcept;
    JiraIssue &operator=(const JiraIssue &other);
    JiraIssue &operator=(JiraIssue &&other) noexcept;
    ~JiraIssue();

    const QString &id() const noexcept;
    const QString &key() const noexcept;
    const std::optional<QString> &self() const noexcept;
    const JiraIssueFields &fields() const noexcept;
    // The server's HTML of the description ("renderedFields.description"),
    // present only when the read asked for rendered fields.
    const std::optional<QString> &renderedDescription() const noexcept;

    void setId(QString id);
    void setKey(QString key);
    void setSelf(std::optional<QString> self);
    void setFields(JiraIssueFields fields);
    void setRenderedDescription(std::optional<QString> html);
    // The fields for changing in place (detaches from other copies).
    JiraIssueFields &mutableFields();

    // Readers of the issue's "created", "updated" and "resolutiondate" texts:
    // "yyyy-MM-dd'T'HH:mm:ss.SSSZ" first, then "yyyy-MM-dd'T'HH:mm:ssZ". The
    // offset in the text alone places the instant. Shared, created once.
    static const IssueTimestampFormat &timestampFormatter();
    static const IssueTimestampFormat &timestampFormatterNoFraction();
    // The instant of a timestamp text by the first reader, then the second.
    static std::optional<QDateTime> parseTimestamp(QStringView text);

    friend bool operator==(const JiraIssue &a, const JiraIssue &b);
    friend bool operator!=(const JiraIssue &a, const JiraIssue &b) { return !(a == b); }

    // True when both hold the very same shared data.
    bool isSharedWith(const JiraIssue &other) const noexcept { return d == other.d; }

private:
    struct Data;
    QSharedDataPointer<Data> d;
};

template<>
struct JsonCodec<JiraIssue>
{
    static JiraIssue decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const JiraIssue &issue, const CodingPath &path);
    static bool equal(const JiraIssue &a, const JiraIssue &b) { return a == b; }
};

#include "model/JiraIssueFields.h"
