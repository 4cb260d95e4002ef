// The loading of the detail panel's issue against scripted services and a
// panel that records what it is told: the order of an opening, replies for
// an issue the user has left, and issues the site no longer has.
#include "DetailPanelFixture.h"

#include "detail/IssueCommentThread.h"
#include "detail/IssueDetailLoader.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A panel that shows what the loader tells it and writes each call down,
// with the loader's flag and the comments shown at the time.
class LoaderPanel : public IssueDetailLoader::Panel
{
public:
    IssueDetailLoader *loader = nullptr;
    IssueCommentThread *thread = nullptr;
    std::optional<QString> key;
    std::optional<JiraIssue> issue;
    QStringList journal;

    const std::optional<QString> &openIssueKey() const override { return key; }
    const std::optional<JiraIssue> &shownIssue() const override { return issue; }
    void switchToIssue(const QString &next) override
    {
        write(QStringLiteral("switch ") + next);
        key = next;
        issue.reset();
    }
    void takeUpIssue(const QString &opened) override { write(QStringLiteral("take up ") + opened); }
    void resumeWorkOn(const QString &shown) override { write(QStringLiteral("resume ") + shown); }
    void showLoadedIssue(const JiraIssue &loaded) override
    {
        write(QStringLiteral("show ") + loaded.key());
        issue = loaded;
    }
    void sayLoadFailure(const QString &message) override { write(QStringLiteral("say ") + message); }

private:
    void write(const QString &call)
    {
        journal << QStringLiteral("%1 (loading %2, comments %3)")
                       .arg(call)
                       .arg(int(loader->isLoadingIssue()))
                       .arg(thread->commentCount());
    }
};

struct LoaderFixture
{
    FakeIssueService issues;
    FakeCommentService comments;
    LoaderPanel panel;
    IssueCommentThread thread{&comments, [this] { return panel.key; }, [this] { return panel.issue.has_value(); }};
    IssueDetailLoader loader{&panel, &issues, &thread};

    LoaderFixture()
    {
        panel.loader = &loader;
        panel.thread = &thread;
        for (const QString &key : {QStringLiteral("PRJ-1"), QStringLiteral("PRJ-2")}) {
            issues.issueReplies.forArgument.insert(key, {makeDetailIssue(key)});
            comments.commentReplies.forArgument.insert(key, {{makeDetailComment(key, QStringLiteral("on ") + key)}});
        }
    }
};

} // namespace

class tst_IssueDetailLoader : public QObject
{
    Q_OBJECT

private slots:
    void openingSwitchesThenReadsIssueAndCommentsAtOnce();
    void repliesForALeftIssueGoToTheCallerOnly();
    void goneIssuesAreKnownUntilTheyAreReadAgain();
};

// The panel switches before anything is read, with the comments of the issue
// left cleared and the flag up by the time it takes up the new issue; the
// comments are asked for while the issue is on its way, and work resumes
// once the issue is shown.
void tst_IssueDetailLoader::openingSwitchesThenReadsIssueAndCommentsAtOnce()
{
    LoaderFixture f;
    await(f.loader.loadIssue(QStringLiteral("PRJ-2")));
    f.panel.journal.clear();

    const GatePtr gate = makeGate();
    f.issues.issueReplies.queued.append(f.issues.issueReplies.held(QStringLiteral("PRJ-1"), gate));
    auto opening = f.loader.loadIssue(QStringLiteral("PRJ-1"));
    QCOMPARE(f.comments.fetchCalls, (QStringList{QStringLiteral("PRJ-2"), QStringLiteral("PRJ-1")}));
    QCOMPARE(f.panel.journal, (QStringList{QStringLiteral("switch PRJ-1 (loading 0, comments 1)"),
                                           QStringLiteral("take up PRJ-1 (loading 1, comments 0)")}));
    gate->release();
    await(std::move(opening));
    QCOMPARE(f.panel.journal.mid(2), (QStringList{QStringLiteral("show PRJ-1 (loading 1, comments 1)"),
                                                  QStringLiteral("resume PRJ-1 (loading 0, comments 1)")}));

    // The issue shown, opened again: nothing is read or told.
    f.panel.journal.clear();
    await(f.loader.loadIssue(QStringLiteral("PRJ-1")));
    QVERIFY(f.panel.journal.isEmpty());
    QCOMPARE(f.issues.issueCalls.size(), 2);
    QCOMPARE(f.comments.fetchCalls.size(), 2);
}

// A reply for an issue the user has left reaches whoever asked for it, but
// neither the panel nor the flag of the issue open now.
void tst_IssueDetailLoader::repliesForALeftIssueGoToTheCallerOnly()
{
    LoaderFixture f;
    const GatePtr failing = makeGate();
    const GatePtr current = makeGate();
    f.issues.issueReplies.queued.append({{}, QStringLiteral("Timed out"), failing});
    f.issues.issueReplies.queued.append(f.issues.issueReplies.held(QStringLiteral("PRJ-2"), current));
    auto left = f.loader.loadIssue(QStringLiteral("PRJ-1"));
    auto opened = f.loader.loadIssue(QStringLiteral("PRJ-2"));
    failing->release();
    await(std::move(left));
    QVERIFY(f.loader.isLoadingIssue());
    current->release();
    await(std::move(opened));
    QVERIFY(!f.loader.isLoadingIssue());
    QCOMPARE(f.panel.issue->key(), QStringLiteral("PRJ-2"));

    f.panel.journal.clear();
    QSignalSpy loadingSpy(&f.loader, &IssueDetailLoader::isLoadingIssueChanged);
    const std::optional<JiraIssue> read = await(f.loader.refreshIssue(QStringLiteral("PRJ-1")));
    QCOMPARE(read->key(), QStringLiteral("PRJ-1"));
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].error = FakeIssueService::notFound;
    QVERIFY(!await(f.loader.refreshIssue(QStringLiteral("PRJ-1"))));
    QVERIFY(f.panel.journal.isEmpty());
    QCOMPARE(loadingSpy.count(), 0);
    QCOMPARE(f.panel.issue->key(), QStringLiteral("PRJ-2"));
    QVERIFY(!f.loader.isGone(QStringLiteral("PRJ-1")));
}

// "Not found" marks the issue gone (once) and says so, leaving what is shown
// in place; the refresh that follows the site reads no comments of a gone
// issue; an issue read again is no longer gone. Any other failure is only said.
void tst_IssueDetailLoader::goneIssuesAreKnownUntilTheyAreReadAgain()
{
    LoaderFixture f;
    const QString key = QStringLiteral("PRJ-1");
    await(f.loader.loadIssue(key));
    QSignalSpy goneSpy(&f.loader, &IssueDetailLoader::goneChanged);

    f.issues.issueReplies.queued.append({{}, QStringLiteral("Server down")});
    await(f.loader.followSite());
    QCOMPARE(f.panel.journal.last(), QStringLiteral("say Server down (loading 1, comments 1)"));
    QVERIFY(!f.loader.isGone(key));

    f.issues.issueReplies.forArgument[key].error = FakeIssueService::notFound;
    const qsizetype commentReads = f.comments.fetchCalls.size();
    await(f.loader.followSite());
    QVERIFY(f.loader.isGone(key));
    QCOMPARE(goneSpy.count(), 1);
    QCOMPARE(f.panel.journal.last(),
             QStringLiteral("say %1 (loading 1, comments 1)").arg(IssueDetailLoader::goneText(key)));
    QCOMPARE(f.panel.issue->key(), key);
    QCOMPARE(f.comments.fetchCalls.size(), commentReads);
    QVERIFY(!f.loader.isLoadingIssue());
    f.loader.markGone(key);
    QCOMPARE(goneSpy.count(), 1);

    f.issues.issueReplies.forArgument[key].error.clear();
    await(f.loader.followSite());
    QVERIFY(!f.loader.isGone(key));
    QCOMPARE(goneSpy.count(), 2);
    QCOMPARE(goneSpy.last().first().toString(), key);
    QCOMPARE(f.comments.fetchCalls.size(), commentReads + 1);
}

QTEST_MAIN(tst_IssueDetailLoader)
#include "tst_IssueDetailLoader.moc"
