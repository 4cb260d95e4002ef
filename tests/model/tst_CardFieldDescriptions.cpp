#include <QtTest>

#include "model/CardFieldDescriptions.h"
#include "model/CardFieldDisplay.h"

#include <QSet>

// The one table of the card's standard fields: every reader finds a field's
// row by the field, and its names by which the settings, the store and the
// layout know it stay the ones users' preference files already hold.
class tst_CardFieldDescriptions : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheFieldsAndNamesAreOwnedOnce()
    {
        const auto &all = CardFieldDescriptions::all();
        QCOMPARE(all.size(), qsizetype(8));
        QSet<QString> names;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const CardFieldDescriptions::Description &d = all.at(i);
            QCOMPARE(qsizetype(d.field), i);
            QCOMPARE(&CardFieldDescriptions::of(d.field), &d);
            for (const char *name : {d.settingName, d.preferenceKey, d.partName}) {
                QVERIFY2(!names.contains(QLatin1String(name)), name);
                names.insert(QLatin1String(name));
            }
            QCOMPARE(CardFieldDescriptions::fieldNamed(QLatin1String(d.settingName)), std::optional(d.field));
            QCOMPARE(CardFieldDescriptions::fieldOfPart(QLatin1String(d.partName)), std::optional(d.field));
        }
        QCOMPARE(CardFieldDescriptions::fieldNamed(QStringLiteral("cardShowSummary")), std::nullopt);
        QCOMPARE(CardFieldDescriptions::fieldOfPart(QStringLiteral("cardSummary")), std::nullopt);
    }

    void storedKeysStayAsPreferenceFilesHoldThem()
    {
        const QStringList keys{"cardConfig.showIssueType", "cardConfig.showAssignee", "cardConfig.showPriority",
                               "cardConfig.showLabels", "cardConfig.showFixVersion", "cardConfig.showEpic",
                               "cardConfig.showStoryPoints", "cardConfig.showDueDate"};
        const QList<bool> defaults{true, true, true, false, false, false, false, false};
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const CardFieldDescriptions::Description &d = CardFieldDescriptions::all().at(i);
            QCOMPARE(QLatin1String(d.preferenceKey), keys.at(i));
            QCOMPARE(d.shownByDefault, defaults.at(i));
        }
    }

    // Each element names the Jira field it shows; those fields, the summary
    // and the status are the ones never offered as extra card fields.
    void elementsNameTheirJiraFields()
    {
        const QList<const char *> ids{"issuetype", "assignee", "priority", "labels",
                                      "fixVersions", nullptr,   nullptr,    "duedate"};
        QCOMPARE(CardFieldDescriptions::all().size(), ids.size());
        QSet<QString> standard{QStringLiteral("summary"), QStringLiteral("status")};
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const CardFieldDescriptions::Description &d = CardFieldDescriptions::all().at(i);
            QCOMPARE(QByteArray(d.jiraFieldId), QByteArray(ids.at(i)));
            if (ids.at(i))
                standard.insert(QLatin1String(ids.at(i)));
        }
        QCOMPARE(CardFieldDisplay::standardFieldIds(), standard);
    }
};

QTEST_GUILESS_MAIN(tst_CardFieldDescriptions)
#include "tst_CardFieldDescriptions.moc"
