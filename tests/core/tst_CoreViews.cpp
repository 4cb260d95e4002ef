#include "core/SvgIcon.h"
#include "support/QmlViewLoader.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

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

    void plainLabelShowsMarkupLiterally()
    {
        QmlViewLoader loader;
        const QString hostile = QStringLiteral("<b>bold</b><img src=\"https://example.invalid/x.png\">");
        const QVariantMap properties{{QStringLiteral("text"), hostile}};
        QML_LOAD_CLEAN(loader, label, QStringLiteral("core/qml/PlainLabel.qml"), properties);
        QCOMPARE(label->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QCOMPARE(label->property("text").toString(), hostile);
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
};

QTEST_MAIN(tst_CoreViews)
#include "tst_CoreViews.moc"
