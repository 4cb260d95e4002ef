// The board's columns built from its configuration: which issues each
// column holds, its limits, and how columns compare.

#include "ServiceHarness.h"

#include "services/BoardService.h"

class tst_BoardColumns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void columns();
    void columnsEdgeCases();

private:
    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<BoardService> service;
};

void tst_BoardColumns::init()
{
    service.reset();
    h = std::make_unique<ServiceHarness>();
    QVERIFY(h->start());
    service = std::make_unique<BoardService>(h->client.get());
}

static AgileBoardConfiguration columnConfigurationOf(const QList<QPair<QString, QStringList>> &columns)
{
    AgileBoardConfiguration configuration;
    configuration.id = 1;
    for (const auto &[name, ids] : columns) {
        AgileBoardConfiguration::Column column;
        column.name = name;
        for (const QString &id : ids) {
            AgileBoardConfiguration::ColumnStatus status;
            status.id = id;
            column.statuses.append(status);
        }
        configuration.columnConfig.columns.append(column);
    }
    return configuration;
}

static QStringList columnKeysOf(const BoardColumn &column)
{
    QStringList out;
    for (const JiraIssue &issue : column.issues)
        out << issue.key();
    return out;
}

void tst_BoardColumns::columns()
{
    const QList<JiraIssue> issues{decodeJson<JiraIssue>(ServiceHarness::issue(1, "10")),
                                  decodeJson<JiraIssue>(ServiceHarness::issue(2, "")),
                                  decodeJson<JiraIssue>(ServiceHarness::issue(3, "99")),
                                  decodeJson<JiraIssue>(ServiceHarness::issue(4, "10"))};
    auto configuration = columnConfigurationOf({{"To Do", {"10"}}, {"Done", {"10", "20"}}});
    configuration.columnConfig.columns[1].max = 5;
    configuration.columnConfig.columns[1].min = 0;

    const auto columns = service->buildColumns(configuration, issues);
    QCOMPARE(columns.size(), 2);
    QCOMPARE(columns.at(0).id, QStringLiteral("To Do"));
    QCOMPARE(columns.at(0).name, QStringLiteral("To Do"));
    QCOMPARE(columnKeysOf(columns.at(0)), (QStringList{"K-1", "K-4"}));
    QCOMPARE(columnKeysOf(columns.at(1)), (QStringList{"K-1", "K-4"}));
    QCOMPARE(columns.at(1).statusIds, (QStringList{"10", "20"}));
    QVERIFY(!columns.at(0).minLimit && !columns.at(0).maxLimit);
    QCOMPARE(columns.at(1).maxLimit, std::optional<qint64>(5));
    QCOMPARE(columns.at(1).minLimit, std::optional<qint64>(0));

    // Equality: status ids in order, limits absent vs 0, issue contents.
    BoardColumn other = columns.at(1);
    QCOMPARE(other, columns.at(1));
    other.minLimit.reset();
    QVERIFY(other != columns.at(1));
    other = columns.at(1);
    other.statusIds = {"20", "10"};
    QVERIFY(other != columns.at(1));
    other = columns.at(1);
    QJsonObject changed = ServiceHarness::issue(1, "10");
    QJsonObject fields = changed.value("fields").toObject();
    fields.insert("customfield_1", "x");
    changed.insert("fields", fields);
    other.issues[0] = decodeJson<JiraIssue>(changed);
    QVERIFY(other != columns.at(1));
}

void tst_BoardColumns::columnsEdgeCases()
{
    const QList<JiraIssue> issues{decodeJson<JiraIssue>(ServiceHarness::issue(1, "10"))};
    QVERIFY(service->buildColumns(columnConfigurationOf({}), issues).isEmpty());
    const auto twice = service->buildColumns(columnConfigurationOf({{"A", {"10", "10"}}}), issues);
    QCOMPARE(twice.first().statusIds, QStringList{"10"});
    QCOMPARE(twice.first().issues.size(), 1);
}

QTEST_GUILESS_MAIN(tst_BoardColumns)
#include "tst_BoardColumns.moc"
