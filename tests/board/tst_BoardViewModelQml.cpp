// The board view model as QML reaches it: dropped payloads, rank changes by
// direction, the transitions of the card menu, the grouping and discovered
// values as typed QML values, and the canvas state the board area shows.
#include "BoardFixture.h"
#include "support/QmlViewLoader.h"

#include <QQmlComponent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Runs `body` (statements over `board`) in a QML object and returns it.
std::unique_ptr<QObject> runQml(QmlViewLoader &loader, BoardViewModel *board, const QByteArray &members)
{
    // The probe is made in the loader's own engine, so whatever it warns about reaches the loader
    // that QML_VERIFY_NO_WARNINGS checks. The component dies with this function while the object
    // lives on, still tied to that engine: the loader has to outlive the returned object.
    QQmlComponent component(&loader.engine());
    component.setData("import QtQuick\nimport Tavolin\nQtObject {\n"
                      "    required property BoardViewModel board\n"
                      + members + "\n}\n",
                      QUrl(QStringLiteral("qrc:/test/BoardProbe.qml")));
    // A required property has to be given a value as the object is created; setting it afterwards
    // would be too late and creation would fail. It also means that a Component.onCompleted among
    // the members can already use the board.
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("board"), QVariant::fromValue(board)}}));
    // Creation yields null when the source does not compile or a required property is left unset.
    // The errors are printed here because the caller sees just a null pointer and stops at its
    // QVERIFY.
    if (!object) {
        for (const QQmlError &error : component.errors())
            qWarning("%s", qPrintable(error.toString()));
    }
    return object;
}

// Joins the text without escaping, so a key or column with a quote or backslash would break the
// JSON. payload("A", "To Do") gives issueKey "A", sourceColumnId "To Do", and "1" for both the
// issue id and the status. The fixed status suits cards that start in "To Do", the column of
// status 1.
QByteArray payload(const char *key, const char *column)
{
    return QByteArray(R"({"issueKey":")") + key + R"(","issueId":"1","sourceColumnId":")" + column
        + R"(","currentStatusId":"1"})";
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table whose rows the
// test of the same name is run with. Each test builds its own fixture, so no board, scripted reply
// or recorded call passes from one to the next.
class tst_BoardViewModelQml : public QObject
{
    Q_OBJECT

private slots:
    void payloadMoves()
    {
        // The order of these locals matters: they are destroyed in reverse, so the probe goes
        // first, then the engine it lives in, and last the view model that both refer to.
        BoardFixture f;
        f.loadStandard();
        // Scripted before the drop, which asks for the transitions of A at once. A reply holds the
        // transitions, an error text and a gate; with no gate it is answered without waiting.
        // Transition 21 leads to status 2, the one of "In Progress".
        f.issueService.transitionReplies.queued.append({{makeTransition("21", "2")}, {}, nullptr});
        QmlViewLoader loader;
        auto probe = runQml(loader, f.viewModel.get(),
                            "function drop(json, column) { return board.dropOnColumn(json, column) }\n"
                            "function reorder(json, key, before) { return board.dropOnCard(json, key, \"To Do\", before) }");
        QVERIFY(probe);

        // QML functions without type annotations take and return var, which C++ sees as QVariant.
        // Each argument and the result must therefore be passed as QVariant, or invokeMethod finds
        // no matching method.
        QVariant accepted;
        QMetaObject::invokeMethod(probe.get(), "drop", Q_RETURN_ARG(QVariant, accepted),
                                  Q_ARG(QVariant, QString::fromUtf8(payload("A", "To Do"))),
                                  Q_ARG(QVariant, QStringLiteral("In Progress")));
        QVERIFY(accepted.toBool());
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        QCOMPARE(f.issueService.performCalls, (QList<std::pair<QString, QString>>{{"A", "21"}}));
        // Once moved, the site ranks it last there too.
        QTRY_COMPARE(f.issueService.rankCalls.size(), 1);
        // D was the single card of "In Progress", so last place is expressed as a rank after D.
        QCOMPARE(f.issueService.rankCalls.first().anchor, QStringLiteral("D"));
        // The first move has to be settled before the next drops; otherwise its late changes could
        // be mistaken for theirs.
        QTRY_VERIFY(f.viewModel->pendingIssueKeys().isEmpty());

        // A payload the strict codec refuses changes nothing.
        QMetaObject::invokeMethod(probe.get(), "drop", Q_RETURN_ARG(QVariant, accepted),
                                  Q_ARG(QVariant, QStringLiteral(R"({"issueKey":1})")),
                                  Q_ARG(QVariant, QStringLiteral("Done")));
        QVERIFY(!accepted.toBool());
        QMetaObject::invokeMethod(probe.get(), "reorder", Q_RETURN_ARG(QVariant, accepted),
                                  Q_ARG(QVariant, QStringLiteral("not json")), Q_ARG(QVariant, QStringLiteral("B")),
                                  Q_ARG(QVariant, true));
        QVERIFY(!accepted.toBool());
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));

        // A drop within the card's own column needs no transition: C is only ranked before B. It
        // is the second rank call in all, the first being that of A after its move, and the two
        // refused payloads in between added none.
        QMetaObject::invokeMethod(probe.get(), "reorder", Q_RETURN_ARG(QVariant, accepted),
                                  Q_ARG(QVariant, QString::fromUtf8(payload("C", "To Do"))),
                                  Q_ARG(QVariant, QStringLiteral("B")), Q_ARG(QVariant, true));
        QVERIFY(accepted.toBool());
        QCOMPARE(f.board(), QStringLiteral("To Do: C B | In Progress: D A | Done: E"));
        QCOMPARE(f.issueService.rankCalls.size(), 2);
        QCOMPARE(f.issueService.rankCalls.last().key, QStringLiteral("C"));
        QCOMPARE(f.issueService.rankCalls.last().anchor, QStringLiteral("B"));
        QVERIFY(f.issueService.rankCalls.last().before);
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // A card dropped in another column lands where the drop showed it: beside
    // the card it was dropped on, or last when dropped on the column's free
    // part; once moved, the site ranks it there. A rank the site refuses
    // leaves the move made, says so and reads the board again.
    void dropsInAnotherColumnRankTheCardThere_data()
    {
        // Each row drops A from "To Do" onto "In Progress", which holds D. The board column is the
        // order expected at the moment of the drop, before the site has answered anything.
        QTest::addColumn<QString>("targetKey"); // "" for the column's free part
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("rankError");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("anchor"); // of the rank sent; "" for none
        QTest::newRow("before a card") << "D" << true << "" << "To Do: B C | In Progress: A D | Done: E" << "D";
        QTest::newRow("after a card") << "D" << false << "" << "To Do: B C | In Progress: D A | Done: E" << "D";
        // No card is named as the target here, yet the rank sent still needs an anchor: the
        // column's last card, D, with before false. The result is the same as for a drop on the
        // lower half of D.
        QTest::newRow("free part: last") << "" << false << "" << "To Do: B C | In Progress: D A | Done: E" << "D";
        QTest::newRow("rank refused") << "D" << true << "Rank refused"
                                      << "To Do: B C | In Progress: A D | Done: E" << "D";
    }

    void dropsInAnotherColumnRankTheCardThere()
    {
        QFETCH(QString, targetKey);
        QFETCH(bool, before);
        QFETCH(QString, rankError);
        QFETCH(QString, board);
        QFETCH(QString, anchor);
        BoardFixture f;
        f.loadStandard();
        f.issueService.transitionReplies.queued.append({{makeTransition("21", "2")}, {}, nullptr});
        if (!rankError.isEmpty()) {
            // Replies and expected messages have to be set up before the drop that uses them. An
            // ignored message that does not turn up fails the test, so these lines also check that
            // both errors are logged.
            f.issueService.rankReplies.queued.append({rankError, nullptr});
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("could not rank it")));
            // The board read again: here the fake has nothing more to give.
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to load board")));
        }
        const GatePtr gate = makeGate();
        // The gate holds back the list of transitions. This opens a gap between the drop and the
        // answer in which the board can be looked at while nothing has reached the site.
        f.issueService.transitionReplies.queued.first().gate = gate;
        const QString json = QString::fromUtf8(payload("A", "To Do"));
        if (targetKey.isEmpty())
            QVERIFY(f.viewModel->dropOnColumn(json, QStringLiteral("In Progress")));
        else
            QVERIFY(f.viewModel->dropOnCard(json, targetKey, QStringLiteral("In Progress"), before));
        // At once where the drop showed it, and still there once sent.
        QCOMPARE(f.board(), board);
        // A rank may be sent only after the transition: until the card is in the new column on the
        // site, a place beside D would mean nothing there. With the gate closed there must be no
        // rank call yet.
        QVERIFY(f.issueService.rankCalls.isEmpty());
        gate->release();
        QTRY_COMPARE(f.issueService.rankCalls.size(), 1);
        QCOMPARE(f.issueService.rankCalls.first().key, QStringLiteral("A"));
        QCOMPARE(f.issueService.rankCalls.first().anchor, anchor);
        QCOMPARE(f.issueService.rankCalls.first().before, before);
        QTRY_VERIFY(f.viewModel->pendingIssueKeys().isEmpty());
        if (rankError.isEmpty()) {
            QCOMPARE(f.board(), board);
            QVERIFY(!f.viewModel->moveError());
            // One configuration call is the initial loadStandard(): a rank the site accepts does
            // not cause the board to be read again. The refused case below expects a second one.
            QCOMPARE(f.boardService.configurationCalls.size(), 1);
        } else {
            QVERIFY(f.viewModel->moveError());
            QCOMPARE(f.viewModel->moveErrorTitle(), QStringLiteral("Issue Moved"));
            QCOMPARE(f.viewModel->moveErrorMessage(),
                     QStringLiteral("A moved to In Progress, but the server did not keep its place there, so it shows "
                                    "where the server ranks it: Rank refused"));
            // The board is read again, to show the card where the site has it.
            QTRY_COMPARE(f.boardService.configurationCalls.size(), 2);
        }
    }

    void rankByDirection_data()
    {
        QTest::addColumn<QByteArray>("direction");
        QTest::addColumn<QString>("board");
        // C is the last of A, B, C. Top puts it before A, up swaps it with B, and bottom leaves it
        // where it is.
        QTest::newRow("top") << QByteArray("MoveDirection.Top") << "To Do: C A B";
        QTest::newRow("up") << QByteArray("MoveDirection.Up") << "To Do: A C B";
        QTest::newRow("bottom of last") << QByteArray("MoveDirection.Bottom") << "To Do: A B C";
    }

    void rankByDirection()
    {
        QFETCH(QByteArray, direction);
        QFETCH(QString, board);
        BoardFixture f;
        f.loadStandard();
        QmlViewLoader loader;
        // The direction is pasted in as a QML expression such as MoveDirection.Top, so the test
        // also covers the enum's name and its conversion to the argument of rerankIssue.
        auto probe = runQml(loader, f.viewModel.get(),
                            "Component.onCompleted: board.rerankIssue(\"C\", " + direction + ")");
        QVERIFY(probe);
        QML_VERIFY_NO_WARNINGS(loader);
        // The board text separates its columns with " | ", and field 0 is what stands before the
        // first bar. For "up" that is "To Do: A C B".
        QCOMPARE(f.board().section(QStringLiteral(" |"), 0, 0), board);
        // A card that is already at the bottom must not cost a request: the row that expects the
        // order unchanged expects no rank call either.
        QCOMPARE(f.issueService.rankCalls.size(), board == QLatin1String("To Do: A B C") ? 0 : 1);
    }

    void transitionsForMenu()
    {
        BoardFixture f;
        f.loadStandard();
        // The order counts: the handler below runs the first transition offered, so B goes by 31
        // to status 3 and ends up in "Done" behind E, not in "In Progress".
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3"), makeTransition("21", "2")}, {}, nullptr});
        QmlViewLoader loader;
        // QtObject has no default property for child objects, hence the Connections held in a
        // property. The probe stays connected for the whole test, so its handler also receives the
        // empty list for A further down; without the length check it would read the id of an
        // undefined entry and leave a QML warning.
        auto probe = runQml(loader, f.viewModel.get(),
                            "property string forKey\n"
                            "property var names: []\n"
                            "property Connections c: Connections {\n"
                            "    target: board\n"
                            "    function onTransitionsLoaded(key, transitions) {\n"
                            "        forKey = key\n"
                            "        names = transitions.map(t => t.name + '>' + t.toStatusName)\n"
                            "        if (transitions.length > 0) board.changeStatusTo(key, transitions[0].id)\n"
                            "    }\n"
                            "}\n"
                            "Component.onCompleted: board.requestTransitions(\"B\")");
        QVERIFY(probe);
        QTRY_COMPARE(probe->property("forKey").toString(), QStringLiteral("B"));
        QCOMPARE(probe->property("names").toStringList(),
                 (QStringList{"Transition 31>Status 3", "Transition 21>Status 2"}));
        QCOMPARE(f.issueService.performCalls, (QList<std::pair<QString, QString>>{{"B", "31"}}));
        QCOMPARE(f.board(), QStringLiteral("To Do: A C | In Progress: D | Done: E B"));

        // Failed loading answers with an empty list; an unknown id runs nothing.
        f.issueService.transitionReplies.queued.append({{}, QStringLiteral("Offline"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load transitions for A: Offline");
        // The spy has to exist before the request, as the answer could come at once. The signal
        // carries the issue key as argument 0 and the options as argument 1.
        QSignalSpy loaded(f.viewModel.get(), &BoardViewModel::transitionsLoaded);
        f.viewModel->requestTransitions(QStringLiteral("A"));
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(loaded.first().at(1).value<QList<BoardTransitionOption>>().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "No loaded transition 31 for A");
        // Transition 31 was loaded for B, not for A. Options belong to the issue they were loaded
        // for, so the id is refused here with a warning and the one perform call remains that of
        // B.
        f.viewModel->changeStatusTo(QStringLiteral("A"), QStringLiteral("31"));
        QCOMPARE(f.issueService.performCalls.size(), 1);
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void typedValuesInQml()
    {
        BoardFixture f;
        // The two issues are the source of the discovered types, 10 and 11. The detail of a status
        // is the column it is mapped to, so status 1 reads "1:To Do" although no issue carries
        // that text.
        f.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")),
               {makeIssue(IssueSpec{"A", "1", {}, "new", {}, QStringLiteral("10")}),
                makeIssue(IssueSpec{"B", "3", {}, "done", {}, QStringLiteral("11")})});
        QmlViewLoader loader;
        auto probe = runQml(loader, f.viewModel.get(),
                            "property string types: board.discoveredIssueTypes.map(t => t.id + ':' + t.name).join(',')\n"
                            "property string statuses: board.discoveredStatuses.map(s => s.id + ':' + s.detail).join(',')\n"
                            "property bool showsBoard: board.canvasState === BoardViewModel.Board\n"
                            "function group() { board.swimlaneStrategy = SwimlaneStrategy.Epic }");
        QVERIFY(probe);
        QCOMPARE(probe->property("types").toString(), QStringLiteral("10:Type 10,11:Type 11"));
        QCOMPARE(probe->property("statuses").toString(), QStringLiteral("1:To Do,3:Done"));
        QVERIFY(probe->property("showsBoard").toBool());
        QSignalSpy spy(f.viewModel.get(), &BoardViewModel::swimlaneStrategyChanged);
        QMetaObject::invokeMethod(probe.get(), "group");
        QCOMPARE(f.viewModel->swimlaneStrategy(), SwimlaneStrategy::Epic);
        // Assigning the grouping that is already set must stay silent: after two calls of group()
        // the spy has counted one change.
        QMetaObject::invokeMethod(probe.get(), "group");
        QCOMPARE(spy.count(), 1);
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void canvasState_data()
    {
        // The load column says how far loading gets before the state is read: not started, held at
        // a gate, finished with cards, finished without cards, or failed.
        QTest::addColumn<bool>("boardSelected");
        QTest::addColumn<QString>("load");        // "", "running", "ok", "empty", "fail"
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("expiryDays");
        QTest::addColumn<int>("expected");
        using S = BoardViewModel::CanvasState;
        QTest::newRow("selected, not started") << true << "" << "" << 0 << int(S::Loading);
        QTest::newRow("selected, running") << true << "running" << "" << 0 << int(S::Loading);
        QTest::newRow("failed without columns") << true << "fail" << "" << 0 << int(S::LoadError);
        QTest::newRow("loaded") << true << "ok" << "" << 0 << int(S::Board);
        // Having no cards is not enough for "no matching issues": without a filter the empty
        // columns are shown. A few rows below, the same empty board with an expiry of 3 days gives
        // NoMatchingIssues, because the expiry counts as a filter.
        QTest::newRow("empty columns, no filter") << true << "empty" << "" << 0 << int(S::Board);
        QTest::newRow("search matches nothing") << true << "ok" << "zzz" << 0 << int(S::NoMatchingIssues);
        QTest::newRow("empty columns, expiry on") << true << "empty" << "" << 3 << int(S::NoMatchingIssues);
        QTest::newRow("search matches") << true << "ok" << "Summary" << 0 << int(S::Board);
        QTest::newRow("no board") << false << "" << "" << 0 << int(S::NoBoardSelected);
    }

    void canvasState()
    {
        QFETCH(bool, boardSelected);
        QFETCH(QString, load);
        QFETCH(QString, search);
        QFETCH(int, expiryDays);
        QFETCH(int, expected);
        BoardFixture f(boardSelected ? std::optional<qint64>(7) : std::nullopt);
        f.preferences.setExpirationDays(expiryDays);
        // Holds the task of a load that is still waiting at its gate when the state is read. The
        // other rows leave it empty, since their loads are finished by then.
        std::optional<QCoro::Task<void>> pending;
        const GatePtr gate = makeGate();
        if (load == QLatin1String("ok")) {
            f.loadStandard();
        } else if (load == QLatin1String("empty")) {
            f.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")), {});
        } else if (load == QLatin1String("fail")) {
            f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
            QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
            await(f.viewModel->loadBoard(7));
        } else if (load == QLatin1String("running")) {
            f.boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1")), {}, gate);
            pending.emplace(f.viewModel->loadBoard(7));
        }
        f.viewModel->setSearchText(search);
        QCOMPARE(int(f.viewModel->canvasState()), expected);
        // Lets the held load run to its end while the fixture still exists. In the rows that
        // scripted no gate this has no effect.
        gate->release();
    }

    void canvasStateFollowsRefresh()
    {
        BoardFixture f;
        QSignalSpy spy(f.viewModel.get(), &BoardViewModel::canvasStateChanged);
        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
        await(f.viewModel->loadBoard(7));
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::LoadError);

        // "Retry": the loading view while it runs, then the board.
        const GatePtr gate = makeGate();
        f.boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1")), {makeIssue("A", "1")}, gate);
        // loadBoard() returns as soon as it has to wait at the gate, so the next line sees the
        // state of a load in progress. The earlier error must already have given way to Loading.
        auto retry = f.viewModel->loadBoard(7);
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Loading);
        gate->release();
        QTRY_COMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Board);

        // A failed reload keeps the board shown.
        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
        await(f.viewModel->loadBoard(7));
        // The difference to the first failure is that columns are now loaded: the state stays
        // Board and the error is available beside it, rather than replacing the board.
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Board);
        QCOMPARE(f.viewModel->error(), QStringLiteral("Server error"));

        // Unselecting the board with nothing loaded says so.
        BoardFixture none;
        QCOMPARE(none.viewModel->canvasState(), BoardViewModel::CanvasState::Loading);
        // This writes the stored value directly, which tells nobody. The signal has to be emitted
        // by hand for the view model to look at the selection again.
        none.preferences.values.selectedBoardId.reset();
        emit none.preferences.selectedBoardIdChanged();
        QCOMPARE(none.viewModel->canvasState(), BoardViewModel::CanvasState::NoBoardSelected);
    }
};

// Supplies main() with an application object and runs the class's tests. The moc output is
// included below because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_MAIN(tst_BoardViewModelQml)
#include "tst_BoardViewModelQml.moc"
