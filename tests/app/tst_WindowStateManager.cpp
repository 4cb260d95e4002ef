/*
 * Checks how a window's frame goes into the "windowFrame" preference and comes out again as a
 * rectangle that fits the screens. The table-driven half writes JSON straight into the store and
 * asks a manager to load it against made-up screen areas. The other tests save a frame or let the
 * manager watch a real window, then read the stored value back. The manager and the test share one
 * PreferencesStore, made anew for each run, so what one writes the other sees at once, while the
 * file follows a little later.
 */
#include "app/PreferencesStore.h"
#include "app/WindowStateManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class WindowStateManagerTest : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run, so init() has to clear the preferences file in it.
    QTemporaryDir m_dir;
    // Managers get this as a raw pointer. Each is a local of its test, so it is gone before init()
    // replaces the store.
    std::unique_ptr<PreferencesStore> m_store;

    // An empty `json` removes the key, which tells "nothing stored" apart from a stored value of
    // the wrong kind. The text is parsed inside brackets and taken out as element 0, so a row can
    // store any JSON value: "[100, 100, 1000, 700]" arrives as an array, not as four numbers.
    void storeFrame(const QByteArray &json)
    {
        if (json.isEmpty())
            m_store->remove(QStringLiteral("windowFrame"));
        else
            m_store->setValue(QStringLiteral("windowFrame"), QJsonDocument::fromJson("[" + json + "]").array().at(0));
    }

private slots:
    // Qt Test runs this before each data row too. The file goes before the new store is made, so
    // no row starts with the frame of the one before.
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        m_store = std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    }

    void loadFrame_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<bool>("positionsSupported");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected"); // null: nothing
        // True where a readable frame lies on no screen. A missing or malformed frame is refused
        // as well, but without that message.
        QTest::addColumn<bool>("logsNotVisible");
        // A default QSize is -1 × -1, so it raises no frame's size.
        const QSize none;
        const QSize mainMinimum(900, 600);
        const QSize loginMinimum(480, 560);
        const QList<QRect> small{QRect(0, 0, 1600, 1000)};

        // The area starts at y 32 and ends at 900; a frame placed higher is moved down to 32.
        const QList<QRect> laptop{QRect(0, 32, 1440, 868)};
        const QList<QRect> twoScreens{QRect(0, 32, 1440, 868), QRect(1440, 0, 2560, 1440)};
        const QByteArray frame = R"({"x": 100, "y": 100, "width": 1000, "height": 700})";

        QTest::newRow("visible") << frame << laptop << true << none << QRect(100, 100, 1000, 700) << false;
        QTest::newRow("second screen only") << QByteArray(R"({"x": 2000, "y": 200, "width": 800, "height": 600})")
                                            << twoScreens << true << none << QRect(2000, 200, 800, 600) << false;
        QTest::newRow("that screen disconnected") << QByteArray(R"({"x": 2000, "y": 200, "width": 800, "height": 600})")
                                                  << laptop << true << none << QRect() << true;
        // Only 4 points of the frame show (1436 to 1440). Its x becomes 1440 - 800 = 640; y stays,
        // as 40 + 600 ends above 900.
        QTest::newRow("overlapping the edge moves onto the screen")
            << QByteArray(R"({"x": 1436, "y": 40, "width": 800, "height": 600})") << laptop << true << none
            << QRect(640, 40, 800, 600) << false;
        QTest::newRow("no screen") << frame << QList<QRect>() << true << none << QRect() << true;
        QTest::newRow("nothing stored") << QByteArray() << laptop << true << none << QRect() << false;
        QTest::newRow("not an object") << QByteArray("[100, 100, 1000, 700]") << laptop << true << none << QRect() << false;
        QTest::newRow("no height") << QByteArray(R"({"x": 100, "y": 100, "width": 1000})") << laptop << true << none
                                   << QRect() << false;
        QTest::newRow("x as text") << QByteArray(R"({"x": "100", "y": 100, "width": 1000, "height": 700})") << laptop
                                   << true << none << QRect() << false;
        // 20.6 rounds to 21, which is above the screen's top, so y ends at 32.
        QTest::newRow("fractions round") << QByteArray(R"({"x": 10.4, "y": 20.6, "width": 300, "height": 400})")
                                         << laptop << true << none << QRect(10, 32, 300, 400) << false;
        // 1e300 fits no int, so it has to be bounded before the conversion. The result is still
        // far off the screen and is refused.
        QTest::newRow("absurd numbers bounded") << QByteArray(R"({"x": 1e300, "y": 0, "width": 10, "height": 10})")
                                                << laptop << true << none << QRect() << true;
        // Without positions there is no visibility check: the same empty screen list that refuses
        // a frame in "no screen" lets this one through.
        QTest::newRow("wayland keeps the size") << QByteArray(R"({"x": 0, "y": 0, "width": 1000, "height": 700})")
                                                << QList<QRect>() << false << none << QRect(0, 0, 1000, 700) << false;
        // Frames that would crash the renderer or hide the content.
        QTest::newRow("100000 square") << QByteArray(R"({"x": 0, "y": 0, "width": 100000, "height": 100000})") << small
                                       << true << mainMinimum << QRect(0, 0, 1600, 1000) << false;
        // The size shrinks to the screen's 1600 × 1000 first; only x 0, y 0 then shows it whole.
        QTest::newRow("16384 square") << QByteArray(R"({"x": 100, "y": 100, "width": 16384, "height": 16384})") << small
                                      << true << mainMinimum << QRect(0, 0, 1600, 1000) << false;
        // Only the width is raised, to 900. The frame still ends at 1000 and 800, inside the
        // screen, so it isn't moved.
        QTest::newRow("negative width") << QByteArray(R"({"x": 100, "y": 100, "width": -5, "height": 700})") << small
                                        << true << mainMinimum << QRect(100, 100, 900, 700) << false;
        QTest::newRow("tiny frame from the login screen")
            << QByteArray(R"({"x": 300, "y": 200, "width": 20, "height": 10})") << small << true << loginMinimum
            << QRect(300, 200, 480, 560) << false;
        // The size is settled before the place. At 900 × 600 the frame would run past the corner,
        // so it moves to 1600 - 900 = 700 and 1000 - 600 = 400.
        QTest::newRow("grown to its minimum near the corner")
            << QByteArray(R"({"x": 1500, "y": 900, "width": 20, "height": 10})") << small << true << mainMinimum
            << QRect(700, 400, 900, 600) << false;
        QTest::newRow("wayland clamps the size too")
            << QByteArray(R"({"x": 0, "y": 0, "width": 100000, "height": 100000})") << small << false << mainMinimum
            << QRect(0, 0, 1600, 1000) << false;
    }

    void loadFrame()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, positionsSupported);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QFETCH(bool, logsNotVisible);

        storeFrame(stored);
        WindowStateManager manager(m_store.get());
        manager.setScreenAreas([screens] { return screens; });
        manager.setPositionsSupported(positionsSupported);
        // ignoreMessage() also fails the row if the message never comes, so these rows demand it,
        // word for word. It must be set up before loadFrame().
        if (logsNotVisible)
            QTest::ignoreMessage(QtInfoMsg, "Saved frame not visible on current screens, ignoring");
        else
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const std::optional<QRect> frame = manager.loadFrame(minimum);
        // A null rectangle in the table stands for "no frame", which loadFrame() reports as
        // nullopt.
        if (expected.isNull())
            QCOMPARE(frame, std::nullopt);
        else
            QCOMPARE(frame, std::optional<QRect>(expected));
    }

    void savedFrameLoadsBack()
    {
        WindowStateManager manager(m_store.get());
        manager.setScreenAreas([] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; });
        manager.saveFrame(QRect(10, 20, 300, 400));
        const QJsonObject stored = m_store->value(QStringLiteral("windowFrame")).toObject();
        // QJsonObject returns its keys sorted, hence this order.
        QCOMPARE(stored.keys(), (QStringList{"height", "width", "x", "y"}));
        QCOMPARE(stored.value("x").toDouble(), 10.0);
        QCOMPARE(stored.value("height").toDouble(), 400.0);
        QCOMPARE(manager.loadFrame(), std::optional<QRect>(QRect(10, 20, 300, 400)));
        // On disk once the frame rests (a live resize saves at every step).
        QTRY_VERIFY([&] {
            // A second store on the same path has to read the file; m_store would answer from
            // memory and prove nothing about the disk.
            PreferencesStore reread(m_store->filePath());
            return WindowStateManager(&reread).loadFrame().has_value();
        }());
    }

    // A real (offscreen) window: moving and resizing it writes "windowFrame".
    void movesAndResizesOfTheObservedWindowAreSaved()
    {
        WindowStateManager manager(m_store.get());
        QWindow window;
        window.setTitle(QStringLiteral("Tavolin"));
        window.setGeometry(50, 60, 640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        manager.restoreFrame(&window); // nothing saved yet: keeps its frame, observes
        QCOMPARE(window.geometry(), QRect(50, 60, 640, 480));

        window.setPosition(200, 150);
        // The move reaches the manager through window events, so the value is waited for.
        QTRY_COMPARE(m_store->value(QStringLiteral("windowFrame")).toObject().value("x").toDouble(), 200.0);
        QCOMPARE(m_store->value(QStringLiteral("windowFrame")).toObject().value("y").toDouble(), 150.0);

        window.resize(900, 700);
        QTRY_COMPARE(m_store->value(QStringLiteral("windowFrame")).toObject().value("width").toDouble(), 900.0);
        const QJsonObject stored = m_store->value(QStringLiteral("windowFrame")).toObject();
        QCOMPARE(stored.value("height").toDouble(), 700.0);
        // Compared with the window's own x, not 200: the stored place must match wherever the
        // window is after the resize.
        QCOMPARE(stored.value("x").toDouble(), double(window.geometry().x()));
    }

    // The main window is titled after the board once signed in: the frame is
    // restored and saved whatever the title.
    void restoreAppliesTheSavedFrameWhateverTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty title") << QString();
        QTest::newRow("app name") << QStringLiteral("Tavolin");
        QTest::newRow("project title") << QStringLiteral("ABC — Board");
    }

    void restoreAppliesTheSavedFrameWhateverTheTitle()
    {
        QFETCH(QString, title);
        WindowStateManager manager(m_store.get());
        manager.setScreenAreas([] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; });
        // Differs from the window's first geometry below in all four numbers, so the comparison
        // can't pass unless the frame was applied.
        manager.saveFrame(QRect(120, 130, 800, 600));

        QWindow window;
        window.setTitle(title);
        window.setGeometry(10, 10, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(manager.restoreFrame(&window));
        QCOMPARE(window.geometry(), QRect(120, 130, 800, 600));
        // Restored again (the signed-in content replaced the sign-in screen):
        // still one observer, and resizes are saved.
        QVERIFY(manager.restoreFrame(&window));
        // 500 is neither the saved 800 nor the first 400, so only this resize can put it in the
        // store.
        window.resize(500, 350);
        QTRY_COMPARE(m_store->value(QStringLiteral("windowFrame")).toObject().value("width").toDouble(), 500.0);
    }
};

QTEST_MAIN(WindowStateManagerTest)
#include "tst_WindowStateManager.moc"
