// Reads the real Jira Cloud replies of the shared sample folder (when it is
// present) with the strict decoders, to prove they accept what Jira sends.
#include "model/AgileBoardConfiguration.h"
#include "model/AgileBoardsResponse.h"
#include "model/IssueCommentContainer.h"
#include "model/IssueComponent.h"
#include "model/IssueLink.h"
#include "model/IssueVotes.h"
#include "model/IssueWatches.h"
#include "model/JiraAttachment.h"
#include "model/JiraCommentsResponse.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssueTypeStatuses.h"
#include "model/JiraPriority.h"
#include "model/JiraProjectsResponse.h"
#include "model/JiraSprint.h"
#include "model/JiraTransitionsResponse.h"
#include "model/JiraUser.h"
#include "model/TimeTracking.h"
#include "model/WorklogContainer.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

namespace {

// The paged form of a project's versions.
struct VersionPage
{
    // The only member read from the page; the paging keys beside it are unknown to this record and
    // are skipped. Being optional, it would also let a reply without the key decode.
    std::optional<QList<JiraFixVersion>> values;
    // Ties each JSON key to its member. The codec reads and writes a record through this list.
    static constexpr auto jsonFields() { return std::tuple{jsonField("values", &VersionPage::values)}; }
};

// The typed members of an issue's "fields" that these records cover.
struct IssueFieldsSample
{
    // The status and the issue type are plain members, so decoding fails if either is missing or
    // null. The members below are optional and may be absent, but a value that is present must
    // still decode fully.
    JiraStatus status;
    JiraIssueType issuetype;
    std::optional<JiraPriority> priority;
    std::optional<JiraUser> creator;
    std::optional<JiraUser> reporter;
    std::optional<JiraProject> project;
    std::optional<QList<JiraFixVersion>> fixVersions;
    std::optional<QList<IssueComponent>> components;
    std::optional<QList<IssueLink>> issuelinks;
    std::optional<IssueWatches> watches;
    std::optional<IssueVotes> votes;
    std::optional<TimeTracking> timetracking;
    std::optional<IssueCommentContainer> comment;
    std::optional<WorklogContainer> worklog;
    std::optional<QList<JiraAttachment>> attachment;

    // A new member must be added here as well as above, since the codec works from this list
    // alone. The key text has to match the JSON exactly.
    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("status", &IssueFieldsSample::status),
            jsonField("issuetype", &IssueFieldsSample::issuetype),
            jsonField("priority", &IssueFieldsSample::priority),
            jsonField("creator", &IssueFieldsSample::creator),
            jsonField("reporter", &IssueFieldsSample::reporter),
            jsonField("project", &IssueFieldsSample::project),
            jsonField("fixVersions", &IssueFieldsSample::fixVersions),
            jsonField("components", &IssueFieldsSample::components),
            jsonField("issuelinks", &IssueFieldsSample::issuelinks),
            jsonField("watches", &IssueFieldsSample::watches),
            jsonField("votes", &IssueFieldsSample::votes),
            jsonField("timetracking", &IssueFieldsSample::timetracking),
            jsonField("comment", &IssueFieldsSample::comment),
            jsonField("worklog", &IssueFieldsSample::worklog),
            jsonField("attachment", &IssueFieldsSample::attachment),
        };
    }
};

// The outer shell of an issue reply. An error inside is reported with the full path from here,
// such as "fields.status.name".
struct IssueSample
{
    QString key;
    IssueFieldsSample fields;
    static constexpr auto jsonFields()
    {
        return std::tuple{jsonField("key", &IssueSample::key), jsonField("fields", &IssueSample::fields)};
    }
};

// Wraps the decoding of one type in a function with a common signature, so that rows for different
// records can share one table column.
template<class T>
std::function<void(const QByteArray &)> decoder()
{
    return [](const QByteArray &json) {
        // A DecodingError from here goes straight to the caller, which judges it against the row's
        // expected path.
        const T value = decodeJson<T>(json);
        // What was read can be written and read again.
        (void)decodeJson<T>(encodeJson(value));
    };
}

// Returns an empty array when the file cannot be opened, so the tests can skip instead of fail
// where the samples are not installed. An empty file counts as absent too.
QByteArray sample(const QString &name)
{
    QFile file(QDir(QStringLiteral(TAVOLIN_SAMPLES_DIR)).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using Decoder = std::function<void(const QByteArray &)>;
// Needed so that Qt Test can store the function in a data column, which requires a registered
// metatype. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Decoder)

class tst_JiraSamples : public QObject
{
    Q_OBJECT

private slots:
    void samples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Decoder>("decode");
        // Null and not merely empty marks success, since samples() asks isNull(). Any other text
        // is the exact path at which decoding must fail.
        QTest::addColumn<QString>("failurePath"); // null: decodes
        QTest::newRow("user search") << "user_search.json" << decoder<QList<JiraUser>>() << QString();
        QTest::newRow("assignable users") << "assignable_users.json" << decoder<QList<JiraUser>>() << QString();
        QTest::newRow("myself") << "myself_via_gateway.json" << decoder<JiraUser>() << QString();
        QTest::newRow("priorities") << "priorities.json" << decoder<QList<JiraPriority>>() << QString();
        QTest::newRow("project") << "project.json" << decoder<JiraProject>() << QString();
        QTest::newRow("projects array") << "projects_array.json" << decoder<JiraProjectsResponse>() << QString();
        QTest::newRow("project statuses") << "project_statuses.json" << decoder<QList<JiraIssueTypeStatuses>>() << QString();
        // The project's versions come in two shapes, a bare list here and an object with "values"
        // in the next row, and each needs its own type.
        QTest::newRow("versions array") << "project_versions_array_trimmed.json" << decoder<QList<JiraFixVersion>>() << QString();
        QTest::newRow("versions paged") << "project_versions_paged.json" << decoder<VersionPage>() << QString();
        QTest::newRow("sprint") << "sprint.json" << decoder<JiraSprint>() << QString();
        QTest::newRow("transitions") << "transitions.json" << decoder<JiraTransitionsResponse>() << QString();
        // Atlassian's documentation example leaves out a category's required name.
        QTest::newRow("transitions with screen fields")
            << "transitions_with_screen_fields.json" << decoder<JiraTransitionsResponse>()
            << "transitions[1].to.statusCategory.name";
        QTest::newRow("attachment upload") << "attachments_upload_reply.json" << decoder<QList<JiraAttachment>>() << QString();
        QTest::newRow("boards") << "boards_list.json" << decoder<AgileBoardsResponse>() << QString();
        QTest::newRow("board configuration") << "board_configuration.json" << decoder<AgileBoardConfiguration>() << QString();
        // This sample is read again in readsWhatMatters(), which checks the column limits it
        // holds.
        QTest::newRow("kanban configuration") << "board_configuration_kanban_wip_limits.json"
                                              << decoder<AgileBoardConfiguration>() << QString();
        QTest::newRow("comments page") << "comments_page_with_visibility.json" << decoder<JiraCommentsResponse>() << QString();
        // The broadest row: it runs the status, type, user, project, link, comment, worklog and
        // attachment decoders on one reply, as far as the sample contains those members.
        QTest::newRow("issue fields") << "issue_with_adf_description.json" << decoder<IssueSample>() << QString();
    }

    void samples()
    {
        QFETCH(QString, file);
        QFETCH(Decoder, decode);
        QFETCH(QString, failurePath);
        const QByteArray json = sample(file);
        // Skips just this row, so samples that are present are still tested when others are
        // missing.
        if (json.isEmpty())
            QSKIP("sample folder not present");
        try {
            decode(json);
            // Reached only if nothing was thrown, which is right only for rows without a failure
            // path.
            QVERIFY2(failurePath.isNull(), "decoding should fail");
        } catch (const DecodingError &e) {
            // An unexpected failure prints the decoder's own message, while an expected one must
            // occur at the named place. Only the path is compared then, not the kind of error.
            if (failurePath.isNull())
                QFAIL(e.what());
            QCOMPARE(e.codingPath(), failurePath);
        }
    }

    // Decoding alone proves little for optional members: a key spelled wrongly in a record would
    // just read as absent and samples() would still pass. This test therefore checks values that
    // must have arrived.
    void readsWhatMatters()
    {
        const QByteArray json = sample(QStringLiteral("board_configuration_kanban_wip_limits.json"));
        // This one check stands for the whole folder. The comments and user samples below are read
        // without their own, so all three files have to be there together.
        if (json.isEmpty())
            QSKIP("sample folder not present");
        const auto config = decodeJson<AgileBoardConfiguration>(json);
        // Comparing with an optional requires the limit to be present as well as equal to 5; an
        // absent one would not match.
        QCOMPARE(config.columnConfig.columns.first().min, std::optional<qint64>(5));
        QCOMPARE(config.columnConfig.columns.first().max, std::optional<qint64>(30));
        // The outer member is tested first, because its query can only be reached once it has a
        // value.
        QVERIFY(config.subQuery && config.subQuery->query);
        const auto comments = decodeJson<JiraCommentsResponse>(sample(QStringLiteral("comments_page_with_visibility.json")));
        // Must come before first(), which may not be called on an empty list.
        QVERIFY(!comments.comments.isEmpty());
        QVERIFY(comments.comments.first().body.has_value());
        // The visibility is dereferenced directly, so the first comment of the sample has to be a
        // restricted one.
        QCOMPARE(comments.comments.first().visibility->type, QStringLiteral("role"));
        const auto users = decodeJson<QList<JiraUser>>(sample(QStringLiteral("user_search.json")));
        QCOMPARE(users.first().emailAddress, QString(""));
        // The result is dereferenced as well, so the first user needs at least one avatar address.
        QVERIFY(users.first().largestAvatarUrl()->contains(QLatin1String("gravatar")));
    }
};

// Needs no display, as only decoding is tested.
QTEST_GUILESS_MAIN(tst_JiraSamples)
#include "tst_JiraSamples.moc"
