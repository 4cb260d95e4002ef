// The settings window's Board, Refresh and Filters tabs in the real app,
// signed in to the sandbox: opened from the board's gear button and driven
// with the mouse as a user drives them. Every path fails on any QML warning
// printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/InputEvents.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/ThemePalettes.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "board/BoardViewModel.h"
#include "main/AutoRefreshController.h"
#include "main/MainViewModel.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScopeGuard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Opens the settings window with the board's gear button and shows the tab
// at `tabIndex`; returns the window.
QQuickWindow *openSettingsTab(QQuickWindow *mainWindow, int tabIndex)
{
    QQuickWindow *settings = nullptr;
    [&] {
        QQuickItem *gear = nullptr;
        QTRY_VERIFY((gear = visibleItem(mainWindow->contentItem(), QStringLiteral("settingsButton"))));
        click(gear);
        QTRY_VERIFY((settings = visibleWindowTitled(QStringLiteral("Settings"))));
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QQuickItem *tab = nullptr;
        QTRY_VERIFY((tab = visibleItem(settings->contentItem(), QStringLiteral("tab_%1").arg(tabIndex))));
        click(tab);
        QTRY_COMPARE(visibleItem(settings->contentItem(), QStringLiteral("settingsTabBar"))
                         ->property("currentIndex").toInt(),
                     tabIndex);
    }();
    return settings;
}

bool drawnInside(const QQuickItem *item, const QQuickItem *container)
{
    for (; item; item = item->parentItem()) {
        if (item == container)
            return true;
    }
    return false;
}

QStringList columnNames(const BoardViewModel *board)
{
    QStringList names;
    for (const BoardColumn &column : board->columns())
        names.append(column.name);
    return names;
}

// The item of `list` (a ListView) showing row `index`.
QQuickItem *rowItem(QQuickItem *list, int index)
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

// Whether `list` (the column list) shows `names` as its rows, each laid
// out at its place: a reorder rebuilds the rows, and a drag before that is
// done aims at rows that are not there yet.
bool listShows(QQuickItem *list, const QStringList &names)
{
    if (list->property("count").toInt() != names.size() || list->isVisible() == false)
        return false;
    for (int i = 0; i < names.size(); ++i) {
        QQuickItem *row = rowItem(list, i);
        if (!row || row->property("modelData").toString() != names.at(i) || row->y() != i * row->height()
            || row->height() <= 0)
            return false;
    }
    return !list->property("moving").toBool();
}

// Presses the left button on `from`, moves in small steps to `to` (scene
// points of the window) and releases there, as a hand drags.
void dragInWindow(QQuickWindow *window, QPointF from, QPointF to)
{
    // The pointer comes to the row first: a press right after the press of
    // the drag before would count as the second press of a double click.
    QTest::mouseMove(window, from.toPoint(), 600);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (qreal(i) / steps);
        QTest::mouseMove(window, at.toPoint(), 15);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 15);
}

QJsonObject storedPreferences(const SignedInApp &signedIn)
{
    QFile file(signedIn.preferencesPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class BoardSettingsInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A row of the column list dragged to another place moves that column
    // on the board; a list of more columns than it shows scrolls.
    void columnRowsDragToANewPlaceAndTheListScrolls()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        BoardViewModel *board = app.appState()->mainViewModel()->board();
        const QStringList before = columnNames(board);
        QVERIFY2(before.size() >= 3, qPrintable(before.join(QLatin1Char(','))));

        QQuickWindow *settings = openSettingsTab(app.mainWindow(), 3);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = visibleItem(settings->contentItem(), QStringLiteral("columnList"))));
        QTRY_VERIFY(listShows(list, before));

        // The last row dragged onto the first.
        QQuickItem *last = rowItem(list, int(before.size()) - 1);
        QQuickItem *first = rowItem(list, 0);
        const QPointF from = last->mapToScene(QPointF(40, last->height() / 2));
        const QPointF to = first->mapToScene(QPointF(40, 4));
        dragInWindow(settings, from, to);
        QStringList expected = before;
        expected.move(before.size() - 1, 0);
        QTRY_COMPARE(app.settings()->columnOrder(), expected);
        QTRY_COMPARE(columnNames(board), expected);
        QCOMPARE(storedPreferences(signedIn).value(QString::fromLatin1(AppPreferenceSchema::columnOrder.key)).toVariant()
                     .toStringList(),
                 expected);

        // A second drag, downwards: the first row two places down, once
        // the rows show the order the first one made.
        QTRY_VERIFY(listShows(list, expected));
        // The reset button the first drag showed takes its place below the
        // list at the window's next layout pass: until then it lies over the
        // first rows.
        const QPointF grip = rowItem(list, 0)->mapToScene(QPointF(40, 12));
        QTRY_VERIFY(reaches(rowItem(list, 0), grip));
        dragInWindow(settings, grip, rowItem(list, 2)->mapToScene(QPointF(40, 20)));
        QStringList again = expected;
        again.move(0, 2);
        QTRY_COMPARE(app.settings()->columnOrder(), again);
        QTRY_COMPARE(columnNames(board), again);

        // Thirty columns: the list keeps its 600 points, shows a scroll bar
        // and its last row comes into view with the wheel.
        QStringList many;
        for (int i = 1; i <= 30; ++i)
            many.append(QStringLiteral("Column %1").arg(i));
        app.settings()->setAvailableColumnNames(many);
        QTRY_COMPARE(list->height(), 600.0);
        QQuickItem *bar = visibleItem(settings->contentItem(), QStringLiteral("columnListScrollBar"));
        QVERIFY(bar);
        // Turns of the wheel, each one once the list has come to rest.
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, 100));
        for (int turn = 0; turn < 40 && !list->property("atYEnd").toBool(); ++turn) {
            sendWheel(settings, middle, QPoint(0, -120));
            QTRY_VERIFY(!list->property("moving").toBool());
        }
        QVERIFY(list->property("atYEnd").toBool());
        QQuickItem *lastRow = nullptr;
        QTRY_VERIFY((lastRow = rowItem(list, 29)));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QVERIFY(shown.contains(lastRow->mapRectToScene(QRectF(0, 0, lastRow->width(), lastRow->height()))));
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // "1 minute", then Auto-Refresh off and on again: the picker still says
    // "1 minute", the preference holds 1 and the timer runs every minute.
    void theRefreshIntervalOutlastsTheSwitch()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        AutoRefreshController *refresh = app.appState()->mainViewModel()->autoRefresh();
        QQuickWindow *settings = openSettingsTab(app.mainWindow(), 4);

        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = visibleItem(settings->contentItem(), QStringLiteral("refreshIntervalPicker"))));
        auto *combo = qobject_cast<QQuickItem *>(findByName(picker, QStringLiteral("comboBox")));
        QVERIFY(chooseComboEntry(combo, 0));
        QTRY_COMPARE(app.settings()->autoRefreshInterval(), qint64(1));
        QTRY_COMPARE(refresh->intervalMs(), qint64(60000));

        QQuickItem *switchRow = visibleItem(settings->contentItem(), QStringLiteral("autoRefreshSwitch"));
        QVERIFY(switchRow);
        auto *toggle = qobject_cast<QQuickItem *>(findByName(switchRow, QStringLiteral("switch")));
        click(toggle);
        QTRY_VERIFY(!app.settings()->autoRefreshEnabled());
        QTRY_VERIFY(!picker->isVisible());
        QVERIFY(!refresh->isTimerRunning());
        QCOMPARE(storedPreferences(signedIn).value(QString::fromLatin1(AppPreferenceSchema::autoRefreshInterval.key)),
                 QJsonValue(1));

        click(toggle);
        QTRY_VERIFY(app.settings()->autoRefreshEnabled());
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(combo->property("displayText").toString(), QStringLiteral("1 minute"));
        QCOMPARE(app.settings()->autoRefreshInterval(), qint64(1));
        QCOMPARE(storedPreferences(signedIn).value(QString::fromLatin1(AppPreferenceSchema::autoRefreshInterval.key)),
                 QJsonValue(1));
        QTRY_COMPARE(refresh->intervalMs(), qint64(60000));
        QVERIFY(refresh->isTimerRunning());
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Card Appearance stays open over a sign-out and the next sign-in: the
    // site's fields load once the app can ask the site for them, with no
    // failure said on the way.
    void cardAppearanceLoadsTheFieldsAtASignIn()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickWindow *settings = openSettingsTab(window, 1);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(settings->contentItem(), QStringLiteral("candidatesView")), loadTimeoutMs);

        QQuickItem *signOut = visibleItem(window->contentItem(), QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        click(signOut);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("loginView")), loadTimeoutMs);
        QTRY_VERIFY(visibleItem(settings->contentItem(), QStringLiteral("signedOutFieldsText")));

        connectToFirstSite(signedIn);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(settings->contentItem(), QStringLiteral("candidatesView"))
                                     || visibleItem(settings->contentItem(), QStringLiteral("loadErrorView")),
                                 loadTimeoutMs);
        QVERIFY(!visibleItem(settings->contentItem(), QStringLiteral("loadErrorView")));
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void offSwitchesStandOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // A switch that is off ("Labels" on Card Appearance, off by default)
    // stands out from the window, and its knob from its track, by a
    // contrast of 3 or more in either theme.
    void offSwitchesStandOut()
    {
        QFETCH(bool, dark);
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *settings = openSettingsTab(signedIn.app->mainWindow(), 1);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = visibleItem(settings->contentItem(), QStringLiteral("standard_cardShowLabels"))));
        auto *toggle = qobject_cast<QQuickItem *>(findByName(row, QStringLiteral("switch")));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        auto *indicator = toggle->property("indicator").value<QQuickItem *>();
        QVERIFY(indicator);
        const auto problem = [&]() -> QString {
            const QImage image = settings->grabWindow();
            const qreal ratio = image.width() / qreal(settings->width());
            const auto colorAt = [&](QPointF at) { return QColor(image.pixel((at * ratio).toPoint())); };
            const QRectF track = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
            // The window beside the switch, the track's free end (the knob
            // sits at the start while off) and the knob.
            const QColor window = colorAt(toggle->mapToScene(QPointF(1, 1)));
            const QColor trackEnd = colorAt(QPointF(track.right() - 4, track.center().y()));
            const QColor knob = colorAt(QPointF(track.left() + track.height() / 2, track.center().y()));
            const double trackContrast = contrastRatio(trackEnd, window);
            const double knobContrast = contrastRatio(knob, trackEnd);
            if (trackContrast >= 3 && knobContrast >= 3)
                return {};
            return QStringLiteral("window %1, track %2 (%3), knob %4 (%5)")
                .arg(window.name(), trackEnd.name()).arg(trackContrast).arg(knob.name()).arg(knobContrast);
        };
        QString found;
        QTRY_VERIFY2((found = problem()).isEmpty(), qPrintable(found));
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The font size slider's track shows on its section beyond the knob
    // (3:1), in either theme; dragged, the slider sets the board's scale.
    void theFontSliderTrackStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theFontSliderTrackStandsOut()
    {
        QFETCH(bool, dark);
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *settings = openSettingsTab(signedIn.app->mainWindow(), 3);
        QQuickItem *slider = nullptr;
        QTRY_VERIFY((slider = visibleItem(settings->contentItem(), QStringLiteral("fontSizeSlider"))));
        settleIntoView(slider);
        auto *track = slider->property("background").value<QQuickItem *>();
        QVERIFY(track);
        const auto problem = [&]() -> QString {
            const QImage image = settings->grabWindow();
            const qreal ratio = image.width() / qreal(settings->width());
            const auto colorAt = [&](QPointF at) { return QColor(image.pixel((at * ratio).toPoint())); };
            const QRectF place = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
            // The scale is 1.0 of 0.8 … 1.5: the knob sits in the first third.
            const QColor end = colorAt(QPointF(place.right() - 4, place.center().y()));
            const QColor section = colorAt(QPointF(place.right() - 4, place.center().y() - 10));
            const double contrast = contrastRatio(end, section);
            if (contrast >= 3)
                return {};
            return QStringLiteral("track %1 on %2: %3:1").arg(end.name(), section.name()).arg(contrast, 0, 'f', 2);
        };
        QString found;
        QTRY_VERIFY2((found = problem()).isEmpty(), qPrintable(found));
        const QPointF knob = slider->mapToScene(QPointF(slider->property("leftPadding").toReal()
                                                            + slider->property("visualPosition").toReal()
                                                                  * slider->property("availableWidth").toReal(),
                                                        slider->height() / 2));
        dragInWindow(settings, knob, knob + QPointF(slider->width() / 3, 0));
        QTRY_VERIFY(signedIn.app->settings()->fontSizeScale() > 1.1);
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Orbit's "In Progress" column holds the statuses In Progress and
    // Blocked: each row names its own status, the column under it when the
    // names differ.
    void eachStatusRowNamesItsOwnStatus()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("ORB")}}));
        TavolinApp &app = *signedIn.app;
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->mainViewModel()
                                     && app.appState()->mainViewModel()->board()->totalIssueCount() > 0,
                                 loadTimeoutMs);
        QQuickWindow *settings = openSettingsTab(app.mainWindow(), 2);
        QTRY_VERIFY(visibleItem(settings->contentItem(), QStringLiteral("filterSettingsTab")));
        const auto row = [&](const QString &statusId) {
            QQuickItem *found = visibleItem(settings->contentItem(), QStringLiteral("statusSwitch_") + statusId);
            QQuickItem *label = found ? visibleItem(found, QStringLiteral("label")) : nullptr;
            QQuickItem *detail = found ? visibleItem(found, QStringLiteral("detail")) : nullptr;
            return QStringList{label ? label->property("text").toString() : QStringLiteral("<none>"),
                               detail ? detail->property("text").toString() : QString()};
        };
        QTRY_COMPARE(row(QStringLiteral("10001")), (QStringList{QStringLiteral("In Progress"), QString()}));
        QCOMPARE(row(QStringLiteral("10006")), (QStringList{QStringLiteral("Blocked"), QStringLiteral("Column: In Progress")}));
        QCOMPARE(row(QStringLiteral("10000")), (QStringList{QStringLiteral("To Do"), QString()}));
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Issue-type and status names far wider than the window end in an
    // ellipsis before their switches.
    void longFilterNamesStopBeforeTheirSwitches()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::HostileMarkup);
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *settings = openSettingsTab(app.mainWindow(), 2);
        QTRY_VERIFY(visibleItem(settings->contentItem(), QStringLiteral("filterSettingsTab")));

        int checked = 0;
        for (QObject *object : allObjects(settings->contentItem())) {
            auto *toggle = qobject_cast<QQuickItem *>(object);
            if (!toggle || !toggle->isVisible() || !toggle->inherits("QQuickSwitch"))
                continue;
            QQuickItem *row = toggle->parentItem();
            const QRectF switchRect = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
            QVERIFY2(switchRect.right() <= settings->width(), qPrintable(toggle->objectName()));
            for (QObject *object : allObjects(row)) {
                auto *child = qobject_cast<QQuickItem *>(object);
                if (!child || !child->isVisible() || !child->inherits("QQuickText")
                    || child->property("text").toString().isEmpty() || drawnInside(child, toggle))
                    continue;
                ++checked;
                const qreal drawnRight = child->mapToScene(QPointF(child->property("contentWidth").toReal(), 0)).x();
                QVERIFY2(drawnRight <= switchRect.left(),
                         qPrintable(QStringLiteral("%1 drawn to %2, its switch starts at %3")
                                        .arg(child->property("text").toString()).arg(drawnRight)
                                        .arg(switchRect.left())));
            }
        }
        QVERIFY(checked > 0);
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BoardSettingsInWindowTest)
#include "tst_BoardSettingsInWindow.moc"
