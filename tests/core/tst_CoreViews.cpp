#include "core/SvgIcon.h"
#include "support/QmlViewLoader.h"

#include "support/QuickItems.h"
#include "support/ThemePalettes.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <vector>

// The shared view pieces every feature draws with.
class tst_CoreViews : public QObject
{
    Q_OBJECT

private slots:
    void iconNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("bundled") << "xmark" << true;
        QTest::newRow("dotted bundled") << "chevron.down" << true;
        QTest::newRow("unknown") << "no.such.icon" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent folder") << "../icons/xmark" << false;
        QTest::newRow("hidden") << ".xmark" << false;
    }
    void iconNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(!SvgIcon::resourcePath(name).isEmpty(), valid);
    }

    // Icons share their tinted pictures: each still paints in its own
    // colour, and a colour changed back paints right.
    void iconsPaintTheirOwnColour()
    {
        auto paintedColour = [](SvgIcon &icon, int size) {
            icon.setSize(QSizeF(size, size));
            const QImage image = icon.shownPicture(1.0);
            if (image.size() != QSize(size, size))
                return QColor(Qt::transparent).rgba();
            QColor strongest(Qt::transparent);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > strongest.alpha())
                        strongest = c;
                }
            }
            return strongest.alpha() == 255 ? strongest.rgb() : QColor(Qt::transparent).rgba();
        };
        SvgIcon red;
        red.setName(QStringLiteral("xmark"));
        red.setColor(Qt::red);
        SvgIcon blue;
        blue.setName(QStringLiteral("xmark"));
        blue.setColor(Qt::blue);
        QCOMPARE(paintedColour(red, 16), QColor(Qt::red).rgb());
        QCOMPARE(paintedColour(blue, 16), QColor(Qt::blue).rgb());
        blue.setColor(Qt::red);
        QCOMPARE(paintedColour(blue, 16), QColor(Qt::red).rgb());
        blue.setColor(Qt::blue);
        QCOMPARE(paintedColour(blue, 16), QColor(Qt::blue).rgb());
    }

    // Card pictures are painted on several threads at once, often the same
    // few symbols at a new size: each thread's picture is the one drawn
    // alone (same shape, in its own colour).
    void iconsDrawnOnManyThreadsAtOnceMatchOnesDrawnAlone()
    {
        const QStringList names{QStringLiteral("xmark"), QStringLiteral("chevron.down"), QStringLiteral("magnifyingglass")};
        for (const QString &name : names)
            QVERIFY2(!SvgIcon::resourcePath(name).isEmpty(), qPrintable(name));
        auto alphaOf = [](const QImage &image) {
            return image.convertToFormat(QImage::Format_Alpha8);
        };
        constexpr int threads = 8;
        QList<QList<QImage>> drawn(threads);
        {
            std::vector<std::thread> running;
            for (int t = 0; t < threads; ++t) {
                running.emplace_back([&drawn, &names, t] {
                    // A colour of this thread's own: none of these is cached yet.
                    const QColor colour = QColor::fromRgb(10 + t, 20, 30);
                    for (int size = 21; size <= 40; ++size)
                        for (const QString &name : names)
                            drawn[t].append(SvgIcon::picture(name, QSize(size, size), colour));
                });
            }
            for (std::thread &thread : running)
                thread.join();
        }
        int at = 0;
        for (int size = 21; size <= 40; ++size) {
            for (const QString &name : names) {
                const QImage alone = alphaOf(SvgIcon::picture(name, QSize(size, size), QColor(200, 100, 50)));
                QVERIFY(!alone.isNull());
                for (int t = 0; t < threads; ++t)
                    QVERIFY2(alphaOf(drawn[t].at(at)) == alone, qPrintable(QStringLiteral("%1 at %2, thread %3").arg(name).arg(size).arg(t)));
                ++at;
            }
        }
    }

    // In a window: icons draw their pictures, each in its colour, and draw
    // again when their colour, size or name changes.
    void iconsDrawInAWindow()
    {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(120, 60);
        const auto place = [&](SvgIcon &icon, QColor colour, qreal x) {
            icon.setName(QStringLiteral("play.fill"));
            icon.setColor(colour);
            icon.setSize(QSizeF(24, 24));
            icon.setPosition(QPointF(x, 10));
            icon.setParentItem(window.contentItem());
        };
        SvgIcon red;
        place(red, Qt::red, 10);
        SvgIcon blue;
        place(blue, Qt::blue, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The share of the icon's square in exactly that colour.
        const auto share = [&](const SvgIcon &icon, QColor colour) {
            const QImage shot = window.grabWindow();
            const QRect square = icon.mapRectToScene(QRectF(0, 0, icon.width(), icon.height())).toRect();
            int matching = 0;
            for (int y = square.top(); y <= square.bottom(); ++y)
                for (int x = square.left(); x <= square.right(); ++x)
                    matching += shot.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            return double(matching) / (square.width() * square.height());
        };
        QVERIFY(share(red, Qt::red) > 0.2);
        QVERIFY(share(blue, Qt::blue) > 0.2);
        QCOMPARE(share(red, Qt::blue), 0.0);

        red.setColor(Qt::green);
        QTRY_VERIFY(share(red, QColor(Qt::green)) > 0.2);
        QCOMPARE(share(red, Qt::red), 0.0);

        // Twice the size: it covers the larger square, beyond its old one.
        blue.setSize(QSizeF(48, 48));
        QTRY_VERIFY(share(blue, Qt::blue) > 0.2);
        const auto beyondOldSquare = [&] {
            const QImage shot = window.grabWindow();
            int count = 0;
            for (int y = 10; y < 10 + 48; ++y)
                for (int x = 60; x < 60 + 48; ++x)
                    if (x >= 60 + 24 || y >= 10 + 24)
                        count += shot.pixelColor(x, y).rgb() == QColor(Qt::blue).rgb() ? 1 : 0;
            return count;
        };
        QVERIFY(beyondOldSquare() > 0);
        red.setName(QStringLiteral("no.such.icon"));
        QTRY_COMPARE(share(red, QColor(Qt::green)), 0.0);
    }

    void plainLabelShowsMarkupLiterally()
    {
        QmlViewLoader loader;
        const QString hostile = QStringLiteral("<b>bold</b><img src=\"https://example.invalid/x.png\">");
        const QVariantMap properties{{QStringLiteral("text"), hostile}};
        QML_LOAD_CLEAN(loader, label, QStringLiteral("core/qml/PlainLabel.qml"), properties);
        QCOMPARE(label->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QCOMPARE(label->property("text").toString(), hostile);
    }

    // A spinner shows only for a wait that lasts; it keeps its place in a
    // layout meanwhile, and a new wait starts the delay over. While it is
    // not shown its indicator is hidden, so the style does not turn it.
    void delayedSpinnerShowsOnlyForWaitsThatLast()
    {
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, root, QStringLiteral("core/qml/DelayedBusyIndicator.qml"),
                       (QVariantMap{{QStringLiteral("delay"), 150}}));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        QQuickItem *spinner = nullptr;
        for (QQuickItem *child : item->childItems())
            if (child->inherits("QQuickBusyIndicator"))
                spinner = child;
        QVERIFY(spinner);
        const auto hiddenAndStill = [&] {
            return !root->property("shown").toBool() && !spinner->isVisible()
                && !spinner->property("running").toBool();
        };
        QVERIFY(hiddenAndStill());
        QVERIFY(item->implicitWidth() > 0 && item->implicitHeight() > 0);

        // A wait that ends before the delay never shows it.
        root->setProperty("active", true);
        QCoreApplication::processEvents();
        QVERIFY(hiddenAndStill());
        root->setProperty("active", false);
        QTest::qWait(300); // twice the delay: a spinner still due would have shown by now
        QVERIFY(hiddenAndStill());

        // One that lasts does, and only from the delay on.
        QElapsedTimer waited;
        waited.start();
        root->setProperty("active", true);
        QTRY_VERIFY(root->property("shown").toBool());
        QVERIFY(waited.elapsed() >= 140);
        QVERIFY(spinner->isVisible() && spinner->property("running").toBool());
        root->setProperty("active", false);
        QVERIFY(hiddenAndStill());
        root->setProperty("active", true);
        QVERIFY(hiddenAndStill());
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // The pop-up opens with the current entry highlighted, not the first one
    // ("None", "Select...") that used to open under the pointer.
    void comboBoxPopupHighlightsTheCurrentEntry()
    {
        QmlViewLoader loader;
        QQmlComponent component(&loader.engine());
        component.setData("import QtQuick\nimport Tavolin\nPlainComboBox { x: 20; y: 20; width: 200; "
                          "model: [\"None\", \"Alpha\", \"Beta\"]; currentIndex: 2; hoverEnabled: true }",
                          QUrl(QStringLiteral("qrc:/probe.qml")));
        std::unique_ptr<QObject> combo(component.create());
        QVERIFY2(combo, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(300, 300);
        auto *item = qobject_cast<QQuickItem *>(combo.get());
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        auto *popup = combo->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        // The pointer still rests where it clicked.
        QTest::mouseMove(&window, centre + QPoint(1, 0));
        QCoreApplication::processEvents();
        QCOMPARE(combo->property("highlightedIndex").toInt(), 2);
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void themeFollowsThePalette()
    {
        QmlViewLoader loader;
        QQmlComponent component(&loader.engine());
        component.setData("import QtQuick\nimport Tavolin\nItem { property color text: Theme.text; "
                          "property bool dark: Theme.dark; SvgIcon { name: \"xmark\"; color: Theme.accent } }",
                          QUrl(QStringLiteral("qrc:/probe.qml")));
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QML_VERIFY_NO_WARNINGS(loader);
        const QColor text = item->property("text").value<QColor>();
        // Text contrasts with the background of its own set.
        QCOMPARE(text.lightness() > 128, item->property("dark").toBool());
    }

    // Pairs of the app's colours drawn one on the other, in either look:
    // the tick of the current value (accent) and the text of a lit or
    // hovered picker row, inline code's ground apart from the panel's and
    // the comments' (1.2:1 and more) with its text readable on it, and the
    // empty track of a slider on its section. Text 4.5:1, symbols and
    // tracks 3:1.
    void themeColoursReadApart_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void themeColoursReadApart()
    {
        QFETCH(bool, dark);
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(darkDesktopPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlViewLoader loader;
        QQmlComponent component(&loader.engine());
        const QStringList names{"accent", "text", "tertiaryText", "selection", "surfaceHover", "surface",
                                "windowBackground", "codeBackground"};
        QString source = QStringLiteral("import QtQuick\nimport Tavolin\nQtObject { property bool dark: Theme.dark; ");
        for (const QString &name : names)
            source += QStringLiteral("property color %1: Theme.%1; ").arg(name);
        component.setData((source + QLatin1Char('}')).toUtf8(), QUrl(QStringLiteral("qrc:/colours.qml")));
        std::unique_ptr<QObject> theme(component.create());
        QVERIFY2(theme, qPrintable(component.errorString()));
        QML_VERIFY_NO_WARNINGS(loader);
        QCOMPARE(theme->property("dark").toBool(), dark);
        struct Pair
        {
            const char *front;
            const char *back;
            double least;
        };
        for (const Pair &pair : {Pair{"accent", "selection", 3.0}, Pair{"text", "selection", 4.5},
                                 Pair{"accent", "surfaceHover", 3.0}, Pair{"text", "surfaceHover", 4.5},
                                 Pair{"codeBackground", "windowBackground", 1.2}, Pair{"codeBackground", "surface", 1.2},
                                 Pair{"text", "codeBackground", 4.5}, Pair{"tertiaryText", "surface", 3.0}}) {
            const QColor front = theme->property(pair.front).value<QColor>();
            const QColor back = theme->property(pair.back).value<QColor>();
            const double ratio = contrastRatio(front, back);
            QVERIFY2(ratio >= pair.least, qPrintable(QStringLiteral("%1 %2 on %3 %4: %5:1, less than %6:1")
                                                         .arg(QLatin1String(pair.front), front.name(),
                                                              QLatin1String(pair.back), back.name())
                                                         .arg(ratio, 0, 'f', 2)
                                                         .arg(pair.least)));
        }
    }

    // The month grid steps across years, and a tapped cell gives its own
    // date whatever month the grid shows.
    void datePickerPicksTheTappedDay_data()
    {
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<int>("monthSteps");
        QTest::addColumn<QString>("tapped");
        QTest::newRow("same month") << "2026-12-18" << 0 << "2026-12-24";
        QTest::newRow("into the next year") << "2026-12-18" << 1 << "2027-01-05";
        QTest::newRow("back over a year") << "2026-01-31" << -2 << "2025-11-01";
        QTest::newRow("leap day") << "2028-02-10" << 0 << "2028-02-29";
    }
    void datePickerPicksTheTappedDay()
    {
        QFETCH(QString, dateText);
        QFETCH(int, monthSteps);
        QFETCH(QString, tapped);

        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, picker, QStringLiteral("core/qml/DatePickerButton.qml"),
                       (QVariantMap{{QStringLiteral("dateText"), dateText}}));
        QQuickWindow window;
        window.resize(400, 400);
        auto *button = qobject_cast<QQuickItem *>(picker.get());
        button->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!picker->property("text").toString().isEmpty());

        QTest::mouseClick(&window, Qt::LeftButton, {}, button->mapToScene(QPointF(5, 5)).toPoint());
        auto *popup = findByName(picker.get(), QStringLiteral("datePickerPopup"));
        QTRY_VERIFY(popup->property("opened").toBool());
        const QString stepButton = monthSteps > 0 ? QStringLiteral("nextMonthButton") : QStringLiteral("previousMonthButton");
        for (int i = 0; i < std::abs(monthSteps); ++i) {
            auto *step = qobject_cast<QQuickItem *>(findByName(popup, stepButton));
            QTest::mouseClick(&window, Qt::LeftButton, {}, step->mapToScene(QPointF(step->width() / 2, step->height() / 2)).toPoint());
        }

        QSignalSpy picked(picker.get(), SIGNAL(datePicked(QString)));
        QQuickItem *cell = nullptr;
        auto *grid = qobject_cast<QQuickItem *>(findByName(popup, QStringLiteral("monthGrid")));
        QTRY_VERIFY(grid);
        // Day cells are delegates: in the visual tree only.
        QList<QQuickItem *> pending{grid};
        while (!pending.isEmpty() && !cell) {
            QQuickItem *candidate = pending.takeFirst();
            if (candidate->property("iso").toString() == tapped && candidate->opacity() == 1.0)
                cell = candidate;
            pending.append(candidate->childItems());
        }
        QVERIFY2(cell, qPrintable(tapped));
        QTest::mouseClick(&window, Qt::LeftButton, {}, cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint());
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), tapped);
        QTRY_VERIFY(!popup->property("opened").toBool());
        QML_VERIFY_NO_WARNINGS(loader);
    }
};

QTEST_MAIN(tst_CoreViews)
#include "tst_CoreViews.moc"
