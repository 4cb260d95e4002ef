// How a change sent once is settled: confirmed or refused by the site's
// reply; with the reply lost, by what the site holds when read back and the
// change's rule for it. The change is never sent twice, and the site is read
// back only when the reply was lost.

#include "services/ChangeSettling.h"
#include "support/TaskRunner.h"

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A scripted site: how the send ends, what the read-back finds, and how many
// times each was asked for.
struct ScriptedSite
{
    QString send; // "made", "refused" or "lost"
    QString read; // the comments the site holds, or "unreadable"
    int sends = 0;
    int reads = 0;
};

QCoro::Task<QString> scriptedSend(std::shared_ptr<ScriptedSite> site)
{
    ++site->sends;
    co_await QCoro::sleepFor(1ms);
    if (site->send == QLatin1String("refused"))
        throw APIError::httpError(400, QStringLiteral("Comment body is too long"));
    if (site->send == QLatin1String("lost"))
        throw APIError::outcomeUnknown(QStringLiteral("Remote host closed the connection"));
    co_return QStringLiteral("10001");
}

QCoro::Task<QStringList> scriptedRead(std::shared_ptr<ScriptedSite> site)
{
    ++site->reads;
    co_await QCoro::sleepFor(1ms);
    if (site->read == QLatin1String("unreadable"))
        throw APIError::serverError(503, QStringLiteral("Try later"));
    co_return site->read.split(u',', Qt::SkipEmptyParts);
}

// The posted comment is "hello"; a site holding "?" can't tell.
std::optional<bool> postedHello(const QStringList &comments)
{
    if (comments.contains(QStringLiteral("?")))
        return std::nullopt;
    return comments.contains(QStringLiteral("hello"));
}

QCoro::Task<SettledChange<QStringList, QString>> settle(std::shared_ptr<ScriptedSite> site,
                                                       const QObject *owner = nullptr)
{
    auto settling = settleChange<QStringList, QString>([site] { return scriptedSend(site); },
                                                      [site] { return scriptedRead(site); }, postedHello, owner);
    co_return co_await settling;
}

} // namespace

class tst_ChangeSettling : public QObject
{
    Q_OBJECT

private slots:
    void aChangeIsSettledByTheReplyOrTheSite_data()
    {
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("read");
        QTest::addColumn<ChangeOutcome>("outcome");
        QTest::addColumn<bool>("replyLost");
        QTest::addColumn<int>("reads");
        QTest::addColumn<bool>("seen");
        QTest::newRow("made") << "made" << "hello" << ChangeOutcome::Made << false << 0 << false;
        QTest::newRow("refused") << "refused" << "hello" << ChangeOutcome::NotMade << false << 0 << false;
        QTest::newRow("lost, then there") << "lost" << "older,hello" << ChangeOutcome::Made << true << 1 << true;
        QTest::newRow("lost, then absent") << "lost" << "older" << ChangeOutcome::NotMade << true << 1 << true;
        QTest::newRow("lost, then no telling") << "lost" << "?" << ChangeOutcome::Unknown << true << 1 << true;
        QTest::newRow("lost, then unreadable")
            << "lost" << "unreadable" << ChangeOutcome::Unknown << true << 1 << false;
    }

    void aChangeIsSettledByTheReplyOrTheSite()
    {
        QFETCH(QString, send);
        QFETCH(QString, read);
        QFETCH(ChangeOutcome, outcome);
        QFETCH(bool, replyLost);
        QFETCH(int, reads);
        QFETCH(bool, seen);
        auto site = std::make_shared<ScriptedSite>(ScriptedSite{send, read});

        const SettledChange<QStringList, QString> settled = await(settle(site));

        QCOMPARE(site->sends, 1);
        QCOMPARE(site->reads, reads);
        QCOMPARE(settled.outcome, outcome);
        QCOMPARE(settled.replyLost, replyLost);
        QCOMPARE(settled.unconfirmed(), replyLost);
        QCOMPARE(settled.confirmed(), send == QLatin1String("made"));
        QCOMPARE(settled.refused(), send == QLatin1String("refused"));
        // The site's reply only when it confirmed the change.
        QCOMPARE(settled.reply, settled.confirmed() ? std::optional<QString>(QStringLiteral("10001")) : std::nullopt);
        QCOMPARE(settled.seen.has_value(), seen);
        if (seen)
            QCOMPARE(*settled.seen, read.split(u','));
        QCOMPARE(settled.madeAsRead(), outcome == ChangeOutcome::Unknown
                                           ? std::nullopt
                                           : std::optional<bool>(outcome == ChangeOutcome::Made));
        // What callers tell apart and log: the refusal and what was thrown;
        // why the reply was lost; why the site could not be read.
        const QString failure = send == QLatin1String("refused") ? QStringLiteral("HTTP 400: Comment body is too long")
                                : send == QLatin1String("lost") ? APIError::outcomeUnknown(QString()).message()
                                                                : QString();
        QCOMPARE(settled.failure, failure);
        QCOMPARE(bool(settled.error), send == QLatin1String("refused"));
        QCOMPARE(settled.readFailure.isEmpty(), read != QLatin1String("unreadable") || !replyLost);
        QCOMPARE(bool(settled.readError), read == QLatin1String("unreadable") && replyLost);
    }

    // A view gone while the change was on its way has no use for the site's
    // state: it is not read back, and the outcome stays unknown.
    void noReadBackOnceTheOwnerIsGone()
    {
        auto site = std::make_shared<ScriptedSite>(ScriptedSite{QStringLiteral("lost"), QStringLiteral("hello")});
        auto owner = std::make_unique<QObject>();
        auto settling = settle(site, owner.get());
        owner.reset();
        const SettledChange<QStringList, QString> settled = await(std::move(settling));
        QCOMPARE(site->sends, 1);
        QCOMPARE(site->reads, 0);
        QCOMPARE(settled.outcome, ChangeOutcome::Unknown);
        QVERIFY(settled.unconfirmed());
        QVERIFY(!settled.seen);
    }

    // A read-back of something a change removes: the site's 404 is "not
    // there"; any other failure stays a failure.
    void aReadBackTakesNotFoundAsGone()
    {
        const auto readThrowing = [](APIError error) {
            return readUnlessGone<QString>([error]() -> QCoro::Task<QString> {
                co_await QCoro::sleepFor(1ms);
                throw error;
            });
        };
        QCOMPARE(await(readThrowing(APIError::notFound(QStringLiteral("HBR-4")))), std::optional<QString>());
        QVERIFY_THROWS_EXCEPTION(APIError, await(readThrowing(APIError::serverError(500, std::nullopt))));
        auto found = readUnlessGone<QString>([]() -> QCoro::Task<QString> { co_return QStringLiteral("HBR-4"); });
        QCOMPARE(await(std::move(found)), std::optional<QString>(QStringLiteral("HBR-4")));
    }
};

QTEST_GUILESS_MAIN(tst_ChangeSettling)
#include "tst_ChangeSettling.moc"
