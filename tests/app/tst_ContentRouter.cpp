/*
 * Drives ContentRouter and AppCommands directly, with no window, and checks what they report. Each
 * test function builds its own objects, so nothing carries over from one row or test to the next.
 * The transition rows hold states as text tags, which stateNamed turns into AuthState values: a
 * router starts on the old state, gets its hooks, then moves to the new one. The menu rows set
 * three flags on a command object, then compare both its enabled properties and the effect of
 * invoking each command.
 */
#include "app/AppCommands.h"
#include "app/ContentRouter.h"

#include <QSignalSpy>
#include <QTest>

namespace {

CloudSite site(const QString &id)
{
    CloudSite s;
    s.id = id;
    s.url = QStringLiteral("https://") + id + QStringLiteral(".example.net");
    s.name = id;
    return s;
}

AuthState stateNamed(const QString &name)
{
    if (name == QLatin1String("loggedOut"))
        return AuthState::loggedOut();
    if (name == QLatin1String("authenticating"))
        return AuthState::authenticating();
    if (name == QLatin1String("authenticated"))
        return AuthState::authenticated();
    if (name == QLatin1String("error"))
        return AuthState::error(QStringLiteral("Sign-in failed"));
    if (name == QLatin1String("sites[]"))
        return AuthState::selectingSite({});
    if (name == QLatin1String("sites[a,b]"))
        return AuthState::selectingSite({site("a"), site("b")});
    if (name == QLatin1String("sites[b,a]"))
        return AuthState::selectingSite({site("b"), site("a")});
    // qFatal ends the whole run, so a mistyped tag in a table can't pass as some default state,
    // and no return is needed after it.
    qFatal("unknown state %s", qPrintable(name));
}

} // namespace

// QTest runs each private slot as a test; one with a matching _data slot runs once per row of that
// table.
class ContentRouterTest : public QObject
{
    Q_OBJECT

private slots:
    // (old, new) → calls of the application state and the screen shown.
    void transitions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("authenticatedCalls");
        QTest::addColumn<int>("logoutCalls");
        QTest::addColumn<QString>("route");

        QTest::newRow("one site signs in") << "authenticating" << "authenticated" << 1 << 0 << "main";
        QTest::newRow("several sites listed") << "authenticating" << "sites[a,b]" << 0 << 0 << "sites";
        QTest::newRow("site chosen") << "sites[a,b]" << "authenticated" << 1 << 0 << "main";
        // An empty list still counts as choosing a site, so signing in from it runs the hook.
        QTest::newRow("empty site list to signed in") << "sites[]" << "authenticated" << 1 << 0 << "main";
        QTest::newRow("site list cancelled") << "sites[a,b]" << "loggedOut" << 0 << 0 << "login";
        QTest::newRow("site list reordered") << "sites[a,b]" << "sites[b,a]" << 0 << 0 << "sites";
        // The logout hook is expected for this pair alone; leaving the signed-in state for an
        // error or a new sign-in shows "login" without it.
        QTest::newRow("sign-out") << "authenticated" << "loggedOut" << 0 << 1 << "login";
        QTest::newRow("failed sign-in") << "authenticating" << "error" << 0 << 0 << "login";
        QTest::newRow("start sign-in") << "loggedOut" << "authenticating" << 0 << 0 << "login";
        QTest::newRow("retry after error") << "error" << "authenticating" << 0 << 0 << "login";
        // The main screen shows but no hook runs: the hook depends on the old state too, not just
        // on arriving signed in.
        QTest::newRow("signed out to signed in") << "loggedOut" << "authenticated" << 0 << 0 << "main";
        QTest::newRow("error to signed in") << "error" << "authenticated" << 0 << 0 << "main";
        QTest::newRow("signed in to error") << "authenticated" << "error" << 0 << 0 << "login";
        QTest::newRow("signed in to authenticating") << "authenticated" << "authenticating" << 0 << 0 << "login";
        QTest::newRow("same state again") << "authenticated" << "authenticated" << 0 << 0 << "main";
    }

    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, authenticatedCalls);
        QFETCH(int, logoutCalls);
        QFETCH(QString, route);

        ContentRouter router(stateNamed(from));
        int authenticated = 0;
        int logout = 0;
        QString routeDuringCall;
        // Reads the route from inside the hook, which tells whether the hook runs before or after
        // the route changes.
        router.setOnAuthenticated([&] {
            ++authenticated;
            routeDuringCall = router.route();
        });
        router.setOnLogout([&] { ++logout; });
        QSignalSpy routeChanged(&router, &ContentRouter::routeChanged);

        router.setState(stateNamed(to));
        QCOMPARE(authenticated, authenticatedCalls);
        QCOMPARE(logout, logoutCalls);
        QCOMPARE(router.route(), route);
        // The signal follows the route, not the state: "loggedOut" to "authenticating" stays on
        // "login" and expects 0, while "authenticating" to "authenticated" goes from "login" to
        // "main" and expects 1.
        QCOMPARE(routeChanged.count(), ContentRouter::routeFor(stateNamed(from)) == route ? 0 : 1);
        // Without a hook call routeDuringCall stays empty and there is nothing to compare. For
        // "site chosen" the hook must still see "sites", though the router ends on "main".
        if (authenticated)
            QCOMPARE(routeDuringCall, ContentRouter::routeFor(stateNamed(from))); // configured before the main screen shows
    }

    void theStartingStateRunsNoHook()
    {
        int calls = 0;
        ContentRouter router(AuthState::authenticated());
        // The hooks are attached after construction, so this also shows that attaching one doesn't
        // replay the current state.
        router.setOnAuthenticated([&] { ++calls; });
        router.setOnLogout([&] { ++calls; });
        QCOMPARE(router.route(), QStringLiteral("main"));
        QCOMPARE(calls, 0);
    }

    // The whole sign-in with several sites, then sign-out: one configure, one clear.
    void severalSitesThenSignOut()
    {
        ContentRouter router(AuthState::loggedOut());
        QStringList calls;
        router.setOnAuthenticated([&] { calls << "authenticated"; });
        router.setOnLogout([&] { calls << "logout"; });
        for (const char *name : {"authenticating", "sites[a,b]", "authenticated", "loggedOut"})
            router.setState(stateNamed(QString::fromLatin1(name)));
        // The list checks order as well as number: the first two steps add nothing, the third adds
        // "authenticated", the last "logout".
        QCOMPARE(calls, (QStringList{"authenticated", "logout"}));
    }

    // Menu rules: signed out, signed in without a project, with a project.
    void menuEnabledStates_data()
    {
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("projectSelected");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("newIssue");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("updates");

        QTest::newRow("signed out") << false << false << false << false << false << false << false;
        // The update check stays available while signed out, but a selected project alone doesn't
        // enable a new issue.
        QTest::newRow("signed out with project") << false << true << true << false << false << false << true;
        QTest::newRow("signed in, no project") << true << false << false << false << true << true << false;
        QTest::newRow("signed in with project") << true << true << true << true << true << true << true;
    }

    void menuEnabledStates()
    {
        QFETCH(bool, authenticated);
        QFETCH(bool, projectSelected);
        QFETCH(bool, canCheck);

        AppCommands commands;
        QSignalSpy refresh(&commands, &AppCommands::refreshBoard);
        QSignalSpy search(&commands, &AppCommands::focusSearch);
        QSignalSpy updates(&commands, &AppCommands::checkForUpdates);
        commands.setAuthenticated(authenticated);
        commands.setProjectSelected(projectSelected);
        commands.setCanCheckForUpdates(canCheck);

        // QTEST looks up the expected value by column name in the current row, so these strings
        // must match the names given to addColumn.
        QTEST(commands.newIssueEnabled(), "newIssue");
        QTEST(commands.refreshBoardEnabled(), "refresh");
        QTEST(commands.focusSearchEnabled(), "search");
        QTEST(commands.checkForUpdatesEnabled(), "updates");

        // A disabled command does nothing when invoked anyway.
        commands.requestNewIssue();
        commands.requestRefreshBoard();
        commands.requestFocusSearch();
        commands.requestCheckForUpdates();
        // A new issue is seen through this flag rather than a signal; the other three commands are
        // counted by the spies.
        QTEST(commands.showCreateIssueSheet(), "newIssue");
        QTEST(refresh.count() == 1, "refresh");
        QTEST(search.count() == 1, "search");
        QTEST(updates.count() == 1, "updates");
    }

    void enabledStateNotifiesOnlyOnChange()
    {
        AppCommands commands;
        QSignalSpy changed(&commands, &AppCommands::enabledChanged);
        // A fresh object already counts as signed out, so setting false is no change.
        commands.setAuthenticated(false);
        QCOMPARE(changed.count(), 0);
        commands.setAuthenticated(true);
        commands.setAuthenticated(true);
        QCOMPARE(changed.count(), 1);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ContentRouterTest)
#include "tst_ContentRouter.moc"
