// The card display's flags as QML reads them: each standard element's flag
// by its setting's name (made from its row of CardFieldDescriptions), so a
// view asks for a flag by a name the module knows, and a misspelt name is an
// error the view tests see, never a row hidden without a word.
#include "board/BoardCardDisplay.h"
#include "support/QmlViewLoader.h"

#include <QQmlComponent>
#include <QtTest>

namespace {

// A QML object that reads display.<flagName> into `shown`.
std::unique_ptr<QObject> flagReader(QmlViewLoader &loader, const QString &flagName)
{
    QQmlComponent component(&loader.engine());
    component.setData(QStringLiteral("import QtQml\n"
                                     "import Tavolin\n"
                                     "QtObject {\n"
                                     "    property boardCardDisplay display\n"
                                     "    readonly property bool shown: display.%1\n"
                                     "}\n")
                          .arg(flagName)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/tst_BoardCardDisplay/FlagReader.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning("%s", qPrintable(component.errorString()));
    return object;
}

} // namespace

class tst_BoardCardDisplay : public QObject
{
    Q_OBJECT

private slots:
    void eachFlagReadsInQmlByItsSettingName_data()
    {
        QTest::addColumn<int>("fieldNumber");
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
            QTest::newRow(d.settingName) << int(d.field);
    }

    // The flag follows its own element only: shown alone, and hidden alone.
    void eachFlagReadsInQmlByItsSettingName()
    {
        QFETCH(int, fieldNumber);
        const CardField field = CardField(fieldNumber);
        QmlViewLoader loader;
        const std::unique_ptr<QObject> reader =
            flagReader(loader, QString::fromLatin1(CardFieldDescriptions::of(field).settingName));
        QVERIFY(reader);
        for (const bool shown : {true, false}) {
            BoardCardDisplay display;
            for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
                display.setShown(d.field, d.field == field ? shown : !shown);
            QVERIFY(reader->setProperty("display", QVariant::fromValue(display)));
            QCOMPARE(reader->property("shown").toBool(), shown);
        }
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void misspeltFlagIsReported()
    {
        QmlViewLoader loader;
        const std::unique_ptr<QObject> reader = flagReader(loader, QStringLiteral("cardShowLabel"));
        QVERIFY(reader);
        QVERIFY(!reader->property("shown").toBool());
        QVERIFY2(!loader.warnings().isEmpty(), "a misspelt flag read without a warning");
    }
};

QTEST_MAIN(tst_BoardCardDisplay)
#include "tst_BoardCardDisplay.moc"
