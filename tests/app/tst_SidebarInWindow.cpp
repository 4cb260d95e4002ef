// The sidebar in the real window, signed in to the sandbox: what arrives
// while the user works in it leaves the control they are in alone. Fails on
// any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "main/MainViewModel.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class SidebarInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The release's issues come while the project picker is open (the
    // search that brings them is slow): its pop-up stays open, with the
    // keyboard in it.
    void aPickerStaysOpenWhileTheReleaseArrives()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/search/jql=slow=2500*1"));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppSettings::selectedProjectKeyKey), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = visibleItem(window->contentItem(), QStringLiteral("projectPicker"))),
                                 loadTimeoutMs);
        QQuickItem *list = visibleItem(window->contentItem(), QStringLiteral("sidebarList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 0);

        auto *popup = picker->property("popup").value<QObject *>();
        click(picker);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 0, loadTimeoutMs);
        QTest::qWait(200);
        QVERIFY(popup->property("opened").toBool());
        QVERIFY(picker->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SidebarInWindowTest)
#include "tst_SidebarInWindow.moc"
