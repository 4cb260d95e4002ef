// The create form's controls on their own: labels, the multi-select
// checklist and the parent popover's filter.

#include "services/OptionValue.h"
#include "support/QmlViewLoader.h"
#include "support/QuickItems.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

QList<OptionValue> candidates()
{
    return {{"HBR-1", "Checkout redesign", {}, {}},
            {"HBR-12", "Search", {}, {}},
            {"ORB-3", "Payments hbr bridge", {}, {}}};
}

} // namespace

class tst_CreateFieldControls : public QObject
{
    Q_OBJECT

private slots:
    void labelsAreTrimmedAndKeptOnce()
    {
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, field, "create/qml/FieldFormView.qml",
                       (QVariantMap{{"fieldType", "labels"}, {"labels", QStringList{"a", "B"}}}));
        QSignalSpy edited(field.get(), SIGNAL(labelsEdited(QVariant)));
        QObject *input = findByName(field.get(), "labelInput");
        QObject *add = findByName(field.get(), "addLabelButton");
        QVERIFY(input && add);

        input->setProperty("text", "   ");
        QVERIFY(!add->property("enabled").toBool());
        QMetaObject::invokeMethod(input, "addLabel");
        QCOMPARE(edited.count(), 0);
        QCOMPARE(input->property("text").toString(), QString("   ")); // what was typed stays

        input->setProperty("text", "  b  ");
        QVERIFY(add->property("enabled").toBool());
        QMetaObject::invokeMethod(input, "addLabel");
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).value<QVariant>().toStringList(), (QStringList{"a", "B", "b"}));
        QCOMPARE(input->property("text").toString(), QString());

        input->setProperty("text", "a");
        QMetaObject::invokeMethod(input, "addLabel");
        QCOMPARE(edited.count(), 1); // already there: nothing new, input cleared
        QCOMPARE(input->property("text").toString(), QString());
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // Typed into the real field, whose value comes back from its caller
    // after each keystroke as the create form does it. "\b" is Backspace.
    void numberFieldKeepsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // invalid: no number
        QTest::addColumn<bool>("problem");
        QTest::newRow("five digits") << "en_US" << "12345" << "12345" << QVariant(12345.0) << false;
        QTest::newRow("a decimal corrected") << "en_US" << "2.5\b7" << "2.7" << QVariant(2.7) << false;
        QTest::newRow("not a number") << "en_US" << "12a" << "12a" << QVariant() << true;
        QTest::newRow("typed and erased") << "en_US" << "12\b\b" << "" << QVariant() << false;
        QTest::newRow("German decimal comma") << "de_DE" << "1,5" << "1,5" << QVariant(1.5) << false;
        QTest::newRow("German, a point") << "de_DE" << "1.5" << "1.5" << QVariant() << true;
    }

    void numberFieldKeepsWhatIsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        QFETCH(bool, problem);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });

        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, field, "create/qml/FieldFormView.qml", (QVariantMap{{"fieldType", "number"}}));
        QVariant stored;
        QObject *view = field.get();
        QSignalSpy edits(view, SIGNAL(numberEdited(QVariant)));
        QQuickWindow window;
        window.resize(300, 80);
        auto *item = qobject_cast<QQuickItem *>(view);
        item->setParentItem(window.contentItem());
        item->setWidth(300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *input = findByName<QQuickItem>(view, "numberControl");
        QVERIFY(input);
        input->forceActiveFocus();
        for (const QChar key : keys) {
            if (key == QLatin1Char('\b'))
                QTest::keyClick(&window, Qt::Key_Backspace);
            else
                QTest::keyClick(&window, key.toLatin1());
            // The caller stores what the field reports and hands it back.
            if (!edits.isEmpty()) {
                stored = edits.takeLast().at(0).value<QVariant>();
                edits.clear();
                view->setProperty("numberValue", stored);
            }
        }
        QCOMPARE(input->property("text").toString(), text);
        if (value.isValid())
            QCOMPARE(stored.toDouble(), value.toDouble());
        else
            QVERIFY2(!stored.isValid() || stored.isNull(), qPrintable(stored.toString()));
        auto problemShown = [view] {
            QObject *label = findByName(view, "numberProblem");
            return label && label->property("visible").toBool();
        };
        QCOMPARE(problemShown(), problem);

        // A value set from elsewhere (a default filled in) replaces the text.
        view->setProperty("numberValue", 1234.5);
        QCOMPARE(input->property("text").toString(), QLocale().toString(1234.5, 'f', 1).remove(QLocale().groupSeparator()));
        QVERIFY(!problemShown());
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    void checklistKeepsTheOrderOfChoosing()
    {
        QmlViewLoader loader;
        const QList<OptionValue> options{{"1", "One", {}, {}}, {"2", "Two", {}, {}}};
        QML_LOAD_CLEAN(loader, picker, "create/qml/MultiSelectPicker.qml",
                       (QVariantMap{{"title", "Components"}, {"options", QVariant::fromValue(options)}, {"selectedIds", QStringList{"2"}}}));
        QSignalSpy edited(picker.get(), SIGNAL(selectionEdited(QVariant)));
        QObject *count = findByName(picker.get(), "selectedCount");
        QCOMPARE(count->property("text").toString(), QString("1 selected"));
        QMetaObject::invokeMethod(picker.get(), "toggled", Q_ARG(QString, "2"), Q_ARG(bool, true));
        QCOMPARE(edited.count(), 0); // already chosen
        QMetaObject::invokeMethod(picker.get(), "toggled", Q_ARG(QString, "1"), Q_ARG(bool, true));
        QCOMPARE(edited.at(0).at(0).value<QVariant>().toStringList(), (QStringList{"2", "1"}));
        QMetaObject::invokeMethod(picker.get(), "toggled", Q_ARG(QString, "2"), Q_ARG(bool, false));
        QCOMPARE(edited.at(1).at(0).value<QVariant>().toStringList(), QStringList{});
        picker->setProperty("selectedIds", QStringList{});
        QVERIFY(!count->property("visible").toBool());
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void parentFilterMatchesKeyOrSummaryIgnoringCase_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("spaces") << "   " << QStringList{"HBR-1", "HBR-12", "ORB-3"};
        QTest::newRow("key in lower case") << " hbr-1 " << QStringList{"HBR-1", "HBR-12"};
        QTest::newRow("summary") << "HBR" << QStringList{"HBR-1", "HBR-12", "ORB-3"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }

    void parentFilterMatchesKeyOrSummaryIgnoringCase()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, keys);
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, popover, "create/qml/ParentPickerPopover.qml",
                       (QVariantMap{{"candidates", QVariant::fromValue(candidates())}, {"filter", filter}}));
        QStringList shown;
        for (const QVariant &issue : popover->property("filteredCandidates").toList())
            shown.append(issue.value<OptionValue>().id);
        QCOMPARE(shown, keys);
        QCOMPARE(findByName(popover.get(), "parentList")->property("visible").toBool(), !keys.isEmpty());
        // No parent chosen: the "None" row carries the checkmark.
        QVERIFY(findByName(findByName(popover.get(), "noParentRow"), "checkmark")->property("visible").toBool());
        QML_VERIFY_NO_WARNINGS(loader);
    }
};

QTEST_MAIN(tst_CreateFieldControls)
#include "tst_CreateFieldControls.moc"
