// The card drag payload: JSON through the strict codec, and drag data under
// the application's own MIME type.

#include "board/IssueTransferItem.h"

#include "model/UserFacingError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QtTest>

class tst_IssueTransferItem : public QObject
{
    Q_OBJECT

private slots:
    void transferItemRoundTrip();
    void transferItemRejects_data();
    void transferItemRejects();
    void transferItemMimeData();
};

static QJsonObject parseObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

void tst_IssueTransferItem::transferItemRoundTrip()
{
    const IssueTransferItem item{QStringLiteral("PROJ-12"), QStringLiteral("10012"),
                                 QStringLiteral("In Progress"), QString()};
    const QByteArray json = item.toJson();
    const QJsonObject object = parseObject(json);
    QCOMPARE(object.size(), 4);
    QCOMPARE(object.value("issueKey").toString(), QStringLiteral("PROJ-12"));
    QVERIFY(object.value("currentStatusId").isString());
    QCOMPARE(object.value("currentStatusId").toString(), QString());
    QCOMPARE(IssueTransferItem::fromJson(json), item);

    // Extra keys are ignored.
    const QByteArray extra = R"({"issueKey":"PROJ-12","issueId":"10012","sourceColumnId":"In Progress",)"
                             R"("currentStatusId":"","colour":"red"})";
    QCOMPARE(IssueTransferItem::fromJson(extra), item);

    QCOMPARE(IssueTransferItem::mimeType(), QStringLiteral("io.tavolin.Tavolin.issue"));
}

void tst_IssueTransferItem::transferItemRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::newRow("issueId number")
        << QByteArray(R"({"issueKey":"A-1","issueId":10001,"sourceColumnId":"c","currentStatusId":"1"})")
        << int(DecodingError::Kind::TypeMismatch) << QStringLiteral("issueId");
    QTest::newRow("status missing")
        << QByteArray(R"({"issueKey":"A-1","issueId":"1","sourceColumnId":"c"})")
        << int(DecodingError::Kind::KeyNotFound) << QStringLiteral("currentStatusId");
    QTest::newRow("key null, first wins")
        << QByteArray(R"({"issueKey":null,"issueId":1,"sourceColumnId":"c","currentStatusId":"1"})")
        << int(DecodingError::Kind::ValueNotFound) << QStringLiteral("issueKey");
    QTest::newRow("key case differs")
        << QByteArray(R"({"IssueKey":"A-1","issueId":"1","sourceColumnId":"c","currentStatusId":"1"})")
        << int(DecodingError::Kind::KeyNotFound) << QStringLiteral("issueKey");
}

void tst_IssueTransferItem::transferItemRejects()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, path);
    try {
        IssueTransferItem::fromJson(json);
        QFAIL("decoded");
    } catch (const DecodingError &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.codingPath(), path);
    }
    QVERIFY(!IssueTransferItem::tryFromJson(json));
}

void tst_IssueTransferItem::transferItemMimeData()
{
    const IssueTransferItem item{"K-1", "1", "To Do", "10"};
    std::unique_ptr<QMimeData> data(item.toMimeData());
    QCOMPARE(data->formats(), QStringList{IssueTransferItem::mimeType()});
    QCOMPARE(IssueTransferItem::fromMimeData(data.get()), item);

    QMimeData other;
    other.setText(QString::fromUtf8(item.toJson()));
    QVERIFY(!IssueTransferItem::fromMimeData(&other));
    QMimeData broken;
    broken.setData(IssueTransferItem::mimeType(), "{\"issueKey\":1}");
    QVERIFY(!IssueTransferItem::fromMimeData(&broken));
}

QTEST_MAIN(tst_IssueTransferItem)
#include "tst_IssueTransferItem.moc"
