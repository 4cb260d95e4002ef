// The board loader against the scripted fake board service: what its owner
// is told of a load and in which order, failures, loads that no longer
// count, and the issues asked for beside the configuration.
#include "support/TaskRunner.h"
#include "BoardTestFakes.h"

#include "board/BoardLoader.h"

#include "api/RequestWatch.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QDateTime loaderNow(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);

// A loader whose owner writes down what it is told: the loads begun, the
// boards handed over (and whether the load still counted as under way),
// and the changes of isLoading and error.
struct LoaderHarness
{
    FakeBoardService service;
    TestPreferences preferences;
    std::unique_ptr<BoardLoader> loader;
    QStringList events;
    QList<JiraIssue> delivered;
    bool changesUnderWay = false;

    explicit LoaderHarness(std::optional<qint64> boardId = 7)
    {
        preferences.values.selectedBoardId = boardId;
        loader = std::make_unique<BoardLoader>(&service, &preferences);
        loader->setClock([] { return loaderNow; });
        loader->setChangesUnderWay([this] { return changesUnderWay; });
        loader->setStartSink([this](qint64 id) { events << QStringLiteral("start %1").arg(id); });
        loader->setBoardSink([this](qint64 id, const AgileBoardConfiguration &configuration,
                                    const QList<JiraIssue> &issues) {
            events << QStringLiteral("board %1: %2 columns, %3 issues%4")
                          .arg(id)
                          .arg(configuration.columnConfig.columns.size())
                          .arg(issues.size())
                          .arg(loader->isLoading() ? QStringLiteral(", loading") : QString());
            delivered = issues;
        });
        QObject::connect(loader.get(), &BoardLoader::isLoadingChanged, [this] {
            events << (loader->isLoading() ? QStringLiteral("loading") : QStringLiteral("idle"));
        });
        QObject::connect(loader.get(), &BoardLoader::errorChanged,
                         [this] { events << QStringLiteral("error: ") + loader->error(); });
    }

    QStringList takeEvents() { return std::exchange(events, {}); }
};

const QString loaderColumns = QStringLiteral("To Do:1|Done:3");

} // namespace

class tst_BoardLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The owner is told a load has begun before anything is asked of the
    // site, and handed the board while the load still counts as under way
    // (the failure shown before it goes only after). The issues handed over
    // are those the service gave, not a copy.
    void aLoadTellsItsOwnerInOrder()
    {
        LoaderHarness none(std::nullopt);
        QVERIFY(!none.loader->isLoading());
        QVERIFY(!none.loader->hasStartedLoading());

        LoaderHarness h;
        QVERIFY(h.loader->isLoading()); // the chosen board's load is due
        QVERIFY(h.loader->hasStartedLoading());
        QVERIFY(!h.loader->lastRefreshTime().isValid());
        const QList<JiraIssue> issues{makeIssue("A", "1"), makeIssue("B", "3")};
        const GatePtr gate = makeGate();
        h.service.scriptLoad(makeConfiguration(loaderColumns), issues, gate);
        auto loading = h.loader->loadBoard(7);
        QCOMPARE(h.takeEvents(), QStringList{"start 7"});
        QCOMPARE(h.service.configurationCalls, QList<qint64>{7});

        // Progress of the pages, then the board.
        QSignalSpy progress(h.loader.get(), &BoardLoader::loadProgressChanged);
        h.service.watches.last()->reportProgress(650, 5000);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(h.loader->loadedIssueCount(), 650);
        QCOMPARE(h.loader->expectedIssueCount(), 5000);
        gate->release();
        await(std::move(loading));
        QCOMPARE(h.takeEvents(), (QStringList{"board 7: 2 columns, 2 issues, loading", "idle"}));
        QVERIFY(h.delivered.constData() == issues.constData());
        QCOMPARE(h.loader->lastRefreshTime(), loaderNow);
        QVERIFY(h.loader->error().isEmpty());

        // A failure, then a load that clears it once the board is in; each
        // load starts its progress afresh.
        h.service.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
        await(h.loader->loadBoard(7));
        QCOMPARE(h.takeEvents(), (QStringList{"start 7", "loading", "error: Server error", "idle"}));
        QCOMPARE(h.loader->loadedIssueCount(), 0);
        QCOMPARE(h.loader->expectedIssueCount(), -1);
        h.service.scriptLoad(makeConfiguration(loaderColumns), issues);
        await(h.loader->autoRefresh()); // keeps the failure shown while it loads
        QCOMPARE(h.takeEvents(),
                 (QStringList{"start 7", "loading", "board 7: 2 columns, 2 issues, loading", "error: ", "idle"}));
    }

    // A failed load hands nothing over and says why; what its requests
    // bring after it failed is dropped.
    void aFailedLoadHandsNothingOver_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("configuration") << "configuration" << "Server error";
        QTest::newRow("issues") << "issues" << "Server error";
        QTest::newRow("silence") << "silence"
                                 << "The site stopped answering while the board loaded. Check your connection "
                                    "and try again.";
    }

    void aFailedLoadHandsNothingOver()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        LoaderHarness h;
        const GatePtr gate = makeGate();
        if (fault == QLatin1String("configuration")) {
            h.service.configurationReplies.queued.append({{}, QStringLiteral("Server error"), gate});
        } else if (fault == QLatin1String("issues")) {
            h.service.configurationReplies.queued.append({makeConfiguration(loaderColumns), {}, gate});
            h.service.issueReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        } else {
            h.loader->setSilenceLimit(std::chrono::milliseconds(200));
            h.service.scriptLoad(makeConfiguration(loaderColumns), {makeIssue("LATE", "1")}, gate);
        }
        const QByteArray logged = fault == QLatin1String("silence")
            ? QByteArrayLiteral("Failed to load board: nothing received for 200 ms")
            : QByteArrayLiteral("Failed to load board: Server error");
        QTest::ignoreMessage(QtCriticalMsg, logged.constData());
        auto loading = h.loader->loadBoard(7);
        const QPointer<RequestWatch> watch = h.service.watches.last();
        if (fault == QLatin1String("silence")) {
            QTRY_VERIFY(!h.loader->isLoading());
            QVERIFY(!watch || watch->isAborted());
        }
        gate->release();
        await(std::move(loading));
        QCOMPARE(h.takeEvents(), (QStringList{"start 7", "error: " + error, "idle"}));
        QCOMPARE(h.loader->error(), error);
        QCOMPARE(h.loader->lastRefreshTime(), loaderNow);
    }

    // Only the latest load counts: one superseded by another board's, one
    // of a board no longer chosen, or one of a session that ended hands
    // nothing over and its requests end; after the session ended no load
    // starts. A load of the board still chosen goes on.
    void loadsThatNoLongerCount_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("events"); // after the first load's start
        QTest::addColumn<bool>("aborted");
        QTest::newRow("another board") << "another board"
                                       << QStringList{"start 8", "board 8: 1 columns, 1 issues, loading", "idle"}
                                       << true;
        QTest::newRow("no board chosen") << "no board" << QStringList{"idle"} << true;
        QTest::newRow("same board chosen") << "same board"
                                           << QStringList{"board 7: 2 columns, 1 issues, loading", "idle"} << false;
        QTest::newRow("session ended") << "session ended" << QStringList{"idle"} << true;
    }

    void loadsThatNoLongerCount()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, events);
        QFETCH(bool, aborted);
        LoaderHarness h;
        const GatePtr gate = makeGate();
        h.service.scriptLoad(makeConfiguration(loaderColumns), {makeIssue("OLD", "1")}, gate);
        auto first = h.loader->loadBoard(7);
        const QPointer<RequestWatch> watch = h.service.watches.last();
        QCOMPARE(h.takeEvents(), QStringList{"start 7"});

        if (how == QLatin1String("another board")) {
            h.service.configurationReplies.queued.prepend({makeConfiguration(QStringLiteral("B:1")), {}, nullptr});
            h.service.issueReplies.queued.prepend({{makeIssue("NEW", "1")}, {}, nullptr});
            await(h.loader->loadBoard(8));
        } else if (how == QLatin1String("no board")) {
            h.loader->boardChosen(std::nullopt);
        } else if (how == QLatin1String("same board")) {
            h.loader->boardChosen(7);
        } else {
            h.loader->abandonLoads();
        }
        QCOMPARE(!watch || watch->isAborted(), aborted);
        gate->release();
        await(std::move(first));
        QCOMPARE(h.takeEvents(), events);
        QVERIFY(!h.loader->isLoading());

        if (how == QLatin1String("session ended")) {
            const qsizetype calls = h.service.configurationCalls.size();
            await(h.loader->loadBoard(7));
            await(h.loader->refresh());
            await(h.loader->autoRefresh());
            QCOMPARE(h.service.configurationCalls.size(), calls);
            QVERIFY(h.events.isEmpty());
        }
    }

    // A load of the board loaded last asks for its issues beside the
    // configuration, with the last query, unless the owner is sending a
    // change of a card: then only once the configuration is in.
    void issuesBesideTheConfigurationUnlessAChangeIsUnderWay_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::newRow("no change under way") << false;
        QTest::newRow("a change under way") << true;
    }

    void issuesBesideTheConfigurationUnlessAChangeIsUnderWay()
    {
        QFETCH(bool, changing);
        LoaderHarness h;
        h.service.scriptLoad(makeConfiguration(loaderColumns), {makeIssue("A", "1")});
        await(h.loader->loadBoard(7));
        const std::optional<QString> query = h.service.issueCalls.last().second;
        QVERIFY(query);

        h.changesUnderWay = changing;
        const GatePtr gate = makeGate();
        h.service.scriptLoad(makeConfiguration(loaderColumns), {makeIssue("B", "3")}, gate);
        auto refreshing = h.loader->refresh();
        QCOMPARE(h.service.issueCalls.size(), changing ? 1 : 2);
        gate->release();
        await(std::move(refreshing));
        QCOMPARE(h.service.issueCalls.size(), 2);
        QCOMPARE(h.service.issueCalls.last().second, query);
        QCOMPARE(h.delivered.size(), 1);
        QCOMPARE(h.delivered.first().key(), QStringLiteral("B"));
    }
};

QTEST_GUILESS_MAIN(tst_BoardLoader)
#include "tst_BoardLoader.moc"
