#include "api/APIError.h"
#include "create/CreateFormFields.h"
#include "create/CreateTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace CreateTest;

namespace {

// A required text field, a priority with a default, an optional number and
// a required user field, beside the summary.
const QByteArray formFields = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"priority","name":"Priority","required":false,"schema":{"type":"priority"},
     "allowedValues":[{"id":"1","name":"Highest"},{"id":"3","name":"Medium"}],"defaultValue":{"id":"3"}},
    {"fieldId":"labels","name":"Labels","required":false,"schema":{"type":"array","items":"string"},
     "defaultValue":["kept-out"]},
    {"fieldId":"customfield_1","name":"Zone","required":true,"schema":{"type":"string"}},
    {"fieldId":"customfield_2","name":"Points","required":false,"schema":{"type":"number"},"defaultValue":3},
    {"fieldId":"customfield_3","name":"Reviewer","required":true,"schema":{"type":"user"}}
])";

using Edit = std::function<void(CreateFormFields &)>;

// A form of project HBR read against `formFields`, its defaults applied.
struct Form
{
    CreateFormFields fields{"HBR"};

    Form()
    {
        const CreateMetaResponse m = meta(formFields);
        fields.setCreateMeta(m);
        fields.applyDefaults(m);
    }
};

APIError refusal(const QList<QPair<QString, QString>> &fieldErrors)
{
    return APIError::httpError(400, std::nullopt, {}, fieldErrors);
}

} // namespace

class tst_CreateFormFields : public QObject
{
    Q_OBJECT

private slots:
    // The metadata's defaults fill the priority and the extra rows, never
    // the other fixed rows; a priority default the field does not offer is
    // none.
    void defaultsFillOnlyWhatTheyMay()
    {
        Form f;
        QCOMPARE(f.fields.selectedPriorityId(), QString("3"));
        QVERIFY(f.fields.labels().isEmpty());
        QCOMPARE(f.fields.state().numberValue("customfield_2"), std::optional<double>(3));

        CreateFormFields other{"HBR"};
        const CreateMetaResponse unknownPriority = meta(R"([
            {"fieldId":"priority","name":"Priority","required":false,"schema":{"type":"priority"},
             "allowedValues":[{"id":"1","name":"Highest"}],"defaultValue":{"id":"9"}}])");
        other.setSelectedPriority(option("1"));
        other.applyDefaults(unknownPriority);
        QCOMPARE(other.selectedPriorityId(), QString());
    }

    // The form's check names each required field without a value; after an
    // edit it keeps only the messages whose field is still empty, and never
    // adds one of its own accord (a field emptied after the check says
    // nothing until the next check).
    void requiredFieldsAreCheckedAndRechecked_data()
    {
        QTest::addColumn<Edit>("before");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<Edit>("after");
        QTest::addColumn<QStringList>("stillMissing");

        const Edit none = [](CreateFormFields &) {};
        QTest::newRow("empty form, then the zone given")
            << none << QStringList{"customfield_1", "customfield_3", "summary"}
            << Edit([](CreateFormFields &f) { f.setFieldText("customfield_1", "north"); })
            << QStringList{"customfield_3", "summary"};
        QTest::newRow("blank summary counts as none")
            << Edit([](CreateFormFields &f) {
                   f.setSummary("   ");
                   f.setUserValue(user("u1", "Una"), "customfield_3");
               })
            << QStringList{"customfield_1", "summary"}
            << Edit([](CreateFormFields &f) { f.setSummary("S"); }) << QStringList{"customfield_1"};
        QTest::newRow("a field emptied after the check adds nothing")
            << Edit([](CreateFormFields &f) {
                   f.setSummary("S");
                   f.setFieldText("customfield_1", "north");
               })
            << QStringList{"customfield_3"}
            << Edit([](CreateFormFields &f) {
                   f.setSummary("");
                   f.setFieldText("customfield_1", "");
               })
            << QStringList{"customfield_3"};
        QTest::newRow("all given, then the user cleared")
            << Edit([](CreateFormFields &f) {
                   f.setSummary("S");
                   f.setFieldText("customfield_1", "north");
                   f.setUserValue(user("u1", "Una"), "customfield_3");
               })
            << QStringList{} << Edit([](CreateFormFields &f) { f.setUserValue(std::nullopt, "customfield_3"); })
            << QStringList{};
    }

    void requiredFieldsAreCheckedAndRechecked()
    {
        QFETCH(Edit, before);
        QFETCH(QStringList, missing);
        QFETCH(Edit, after);
        QFETCH(QStringList, stillMissing);
        Form f;
        before(f.fields);
        QCOMPARE(f.fields.validate(), missing.isEmpty());
        QCOMPARE(f.fields.validationErrors().keys(), missing);
        if (missing.contains("customfield_1"))
            QCOMPARE(f.fields.fieldMessages().value("customfield_1"), QString("Zone is required"));
        after(f.fields);
        QCOMPARE(f.fields.recheckValidation(), !missing.isEmpty());
        QCOMPARE(f.fields.validationErrors().keys(), stillMissing);
    }

    // What the site said of a refused field stays beside it, named as the
    // metadata names it (the id when the metadata has no name for it),
    // until the field holds another value than the one sent; the form's
    // own message for a field goes before the site's.
    void refusedFieldsAreNamedBesideThemUntilChanged_data()
    {
        QTest::addColumn<Edit>("after");
        QTest::addColumn<QStringList>("stillRefused");

        QTest::newRow("another field changes") << Edit([](CreateFormFields &f) { f.setSummary("Other"); })
                                               << QStringList{"customfield_1", "customfield_9"};
        QTest::newRow("the zone changes") << Edit([](CreateFormFields &f) { f.setFieldText("customfield_1", "south"); })
                                          << QStringList{"customfield_9"};
        QTest::newRow("the zone changes and changes back") << Edit([](CreateFormFields &f) {
            f.setFieldText("customfield_1", "south");
            f.dropAnsweredRefusals("10001");
            f.setFieldText("customfield_1", "north");
        }) << QStringList{"customfield_9"};
        QTest::newRow("a value the request does not send changes nothing")
            << Edit([](CreateFormFields &f) { f.setTextValue("x", "customfield_9"); })
            << QStringList{"customfield_1", "customfield_9"};
    }

    void refusedFieldsAreNamedBesideThemUntilChanged()
    {
        QFETCH(Edit, after);
        QFETCH(QStringList, stillRefused);
        Form f;
        f.fields.setSummary("S");
        f.fields.setFieldText("customfield_1", "north");
        const QMap<QString, AnyCodableValue> sent = f.fields.requestFields("10001");
        QCOMPARE(sent.value("customfield_1"), AnyCodableValue(QString("north")));

        const QString said =
            f.fields.keepRefusal(refusal({{"customfield_1", "Unknown zone"}, {"customfield_9", "Not allowed"}}), sent);
        QCOMPARE(said, QString("HTTP 400: Zone: Unknown zone. customfield_9: Not allowed"));
        QCOMPARE(f.fields.fieldMessages(), (QMap<QString, QString>{{"customfield_1", "Zone: Unknown zone"},
                                                                   {"customfield_9", "customfield_9: Not allowed"}}));
        // The form's own check speaks for a field before the site does.
        f.fields.setUserValue(user("u1", "Una"), "customfield_3");
        f.fields.setFieldText("customfield_1", "");
        f.fields.validate();
        QCOMPARE(f.fields.fieldMessages().value("customfield_1"), QString("Zone is required"));
        f.fields.clearValidation();
        f.fields.setFieldText("customfield_1", "north");
        f.fields.dropAnsweredRefusals("10001");

        after(f.fields);
        f.fields.dropAnsweredRefusals("10001");
        QCOMPARE(f.fields.fieldMessages().keys(), stillRefused);
    }

    // Clearing the messages notifies once, and not at all when there were none.
    void messagesResetNotifyOnlyOnAChange()
    {
        Form f;
        QSignalSpy changed(&f.fields, &CreateFormFields::messagesChanged);
        f.fields.clearValidation();
        f.fields.forgetRefusal();
        QCOMPARE(changed.count(), 0);
        f.fields.validate();
        f.fields.keepRefusal(refusal({{"customfield_2", "Too big"}}), {});
        QCOMPARE(changed.count(), 2);
        f.fields.clearValidation();
        f.fields.forgetRefusal();
        QCOMPARE(changed.count(), 4);
        QVERIFY(f.fields.fieldMessages().isEmpty());
        QCOMPARE(f.fields.recheckValidation(), false);
    }

    // A kept form comes back over the defaults: a priority or assignee it
    // did not hold leaves the form's, and only the extra rows the metadata
    // still has take their values back.
    void aKeptFormComesBackOverTheDefaults()
    {
        CreateFormState kept;
        kept.summary = "Kept";
        kept.labels = {"l1"};
        kept.setTextValue("north", "customfield_1");
        kept.setTextValue("gone", "customfield_8");
        kept.setUserValue(user("u1", "Una"), "customfield_3");
        Form f;
        QVERIFY(!f.fields.hasTypedForm());
        QSignalSpy rows(&f.fields, &CreateFormFields::fieldValueChanged);
        f.fields.restore(kept);
        QVERIFY(f.fields.hasTypedForm());
        QCOMPARE(f.fields.summary(), QString("Kept"));
        QCOMPARE(f.fields.selectedPriorityId(), QString("3"));
        QCOMPARE(f.fields.state().textValue("customfield_1"), QString("north"));
        QCOMPARE(f.fields.state().userValue("customfield_3"), std::optional(user("u1", "Una")));
        QVERIFY(!f.fields.hasValue("customfield_8"));
        QCOMPARE(rows.count(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CreateFormFields)
#include "tst_CreateFormFields.moc"
