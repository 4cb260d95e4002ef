/*
 * Checks what HttpAnalyticsClient puts into a batch, when it sends one and when it must send
 * nothing. Tests that need no network give the client a RecordingSender, which parses the posted
 * bodies so that their events can be read right after the call; the last test posts to the sandbox
 * over HTTP. All clients start from configuration(), which sends at each event, and tests change
 * only the settings they are about. Consent and the anonymous id are read through a
 * PreferencesStore in a temporary directory.
 */
#include "SandboxServer.h"
#include "app/HttpAnalyticsClient.h"
#include "app/PreferencesStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// The last test searches the log messages for this text, so it must be distinctive enough not to
// turn up there by chance.
const QString projectKey = QStringLiteral("tvl_3fJ9kQ2mZx7Lp4Rw8Ns1Bv6Hc0Yt5Ud2Ge9Ka3Mo7Pi1");

HttpAnalyticsClient::Configuration configuration(const QUrl &endpoint = QUrl(QStringLiteral("https://ingest.example.net/batch")))
{
    HttpAnalyticsClient::Configuration config;
    config.projectKey = projectKey;
    config.ingestionEndpoint = endpoint;
    config.anonymousId = QStringLiteral("5d0a6c1e-3f4b-4a5e-9c1d-2b7e8f9a0b1c");
    // Otherwise the client adds an application_opened event of its own, and the counts below would
    // be off by one.
    config.captureApplicationLifecycleEvents = false;
    // A single event fills a batch, so capture() sends without a flush().
    config.flushAt = 1;
    return config;
}

// Stands in for the network: it keeps the batches in the order they were sent.
struct RecordingSender
{
    QList<QJsonObject> bodies;
    // The returned function points back to this object, so the recorder must outlive the client.
    // The tests declare it before the client, which makes it the last to be destroyed.
    HttpAnalyticsClient::Sender sender()
    {
        return [this](const QUrl &, const QByteArray &body) { bodies.append(QJsonDocument::fromJson(body).object()); };
    }
    // Joins the batches into one list in sending order: bodies with two events and one event give
    // three.
    QList<QJsonObject> events() const
    {
        QList<QJsonObject> all;
        for (const QJsonObject &body : bodies)
            for (const QJsonValue &event : body.value("batch").toArray())
                all.append(event.toObject());
        return all;
    }
};

// A Qt message handler is a plain function with no place for a context, hence the list at file
// level.
QStringList s_messages;
// Does not pass messages on, so what is logged while it is installed is missing from the test's
// output.
void captureAll(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages.append(message);
}

} // namespace

class AnalyticsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each event leaves under its name with exactly the properties its sender gave.
    void eventsCarryTheirNamesAndProperties_data()
    {
        // The event travels as an int, which spares declaring AnalyticsEvent as a metatype; the
        // test casts it back.
        QTest::addColumn<int>("event");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("sent");

        using E = AnalyticsEvent;
        QTest::newRow("status_changed drag") << int(E::StatusChanged) << QVariantMap{{"source", "drag"}} << "status_changed" << QJsonObject{{"source", "drag"}};
        QTest::newRow("status_changed menu") << int(E::StatusChanged) << QVariantMap{{"source", "card_menu"}} << "status_changed" << QJsonObject{{"source", "card_menu"}};
        QTest::newRow("card_reordered") << int(E::CardReordered) << QVariantMap{{"source", "drag"}} << "card_reordered" << QJsonObject{{"source", "drag"}};
        QTest::newRow("issue_opened") << int(E::IssueOpened) << QVariantMap{} << "issue_opened" << QJsonObject{};
        // A count of 0 is still sent as a property, not left out as if it were empty.
        QTest::newRow("issue_created") << int(E::IssueCreated) << QVariantMap{{"attachments", 0}} << "issue_created" << QJsonObject{{"attachments", 0}};
        QTest::newRow("field_edited") << int(E::FieldEdited) << QVariantMap{{"field", "duedate"}} << "field_edited" << QJsonObject{{"field", "duedate"}};
        QTest::newRow("comment_added") << int(E::CommentAdded) << QVariantMap{} << "comment_added" << QJsonObject{};
        QTest::newRow("attachments_uploaded") << int(E::AttachmentsUploaded) << QVariantMap{{"count", 2}} << "attachments_uploaded" << QJsonObject{{"count", 2}};
        QTest::newRow("issue_deleted") << int(E::IssueDeleted) << QVariantMap{} << "issue_deleted" << QJsonObject{};
        QTest::newRow("issue_archived") << int(E::IssueArchived) << QVariantMap{} << "issue_archived" << QJsonObject{};
        QTest::newRow("signed_in") << int(E::SignedIn) << QVariantMap{} << "signed_in" << QJsonObject{};
        QTest::newRow("signed_out") << int(E::SignedOut) << QVariantMap{} << "signed_out" << QJsonObject{};
    }

    void eventsCarryTheirNamesAndProperties()
    {
        QFETCH(int, event);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, name);
        QFETCH(QJsonObject, sent);

        RecordingSender sink;
        HttpAnalyticsClient client(configuration());
        client.setSender(sink.sender());
        // Captures through the base class, so the call has to reach the HTTP client by virtual
        // dispatch.
        AnalyticsClient &asInterface = client;
        asInterface.capture(AnalyticsEvent(event), properties);

        QCOMPARE(sink.bodies.size(), 1);
        const QList<QJsonObject> events = sink.events();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].value("event").toString(), name);
        QCOMPARE(events[0].value("properties").toObject(), sent);
        QCOMPARE(events[0].value("distinct_id").toString(), QStringLiteral("5d0a6c1e-3f4b-4a5e-9c1d-2b7e8f9a0b1c"));
        // keys() comes sorted, so the expected names are in alphabetical order. The exact list
        // fails on an extra field, and it shows that an event without properties still carries the
        // member: toObject() above gives an empty object for a missing one too.
        QCOMPARE(events[0].keys(), (QStringList{"distinct_id", "event", "properties", "timestamp"}));
    }

    // Only a stored JSON false turns analytics off. Values that merely look like it, such as the
    // text "false", 0 or null, leave it on, and so does a missing entry.
    void consentReading_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("text false") << QByteArray("\"false\"") << true;
        QTest::newRow("number 0") << QByteArray("0") << true;
        QTest::newRow("null") << QByteArray("null") << true;
    }

    void consentReading()
    {
        QFETCH(QByteArray, stored);
        QTemporaryDir dir;
        PreferencesStore store(dir.filePath(QStringLiteral("preferences.json")));
        // An empty column leaves the setting unwritten, unlike the "null" row, which stores a
        // null. The value is wrapped as "[0]" and taken out again because a JSON document is an
        // array or an object at its top.
        if (!stored.isEmpty())
            store.setValue(QStringLiteral("analytics.enabled"), QJsonDocument::fromJson("[" + stored + "]").array().at(0));
        // QTEST fetches the "enabled" column itself, so no QFETCH is needed for it.
        QTEST(HttpAnalyticsClient::isAnalyticsEnabled(store), "enabled");
    }

    void optOutDropsEventsAndTheQueueAtOnce()
    {
        RecordingSender sink;
        HttpAnalyticsClient::Configuration config = configuration();
        // Ten is more than the test captures, so events stay queued until flush() or optOut().
        config.flushAt = 10;
        HttpAnalyticsClient client(config);
        client.setSender(sink.sender());

        client.capture(AnalyticsEvent::IssueOpened);
        client.capture(AnalyticsEvent::CommentAdded);
        QCOMPARE(client.queuedEventCount(), 2);
        // Events captured while the user still agreed are dropped as well: the queue goes from 2
        // to 0 without a send.
        client.optOut();
        QCOMPARE(client.queuedEventCount(), 0);
        client.capture(AnalyticsEvent::IssueDeleted);
        // An explicit flush brings out anything that was merely held back; the recorder stays
        // empty.
        client.flush();
        QCOMPARE(client.queuedEventCount(), 0);
        QVERIFY(sink.bodies.isEmpty());

        // Opting in starts afresh. Only signed_in is sent: neither the two dropped events nor the
        // one captured while opted out come back.
        client.optIn();
        client.capture(AnalyticsEvent::SignedIn);
        client.flush();
        QCOMPARE(sink.events().size(), 1);
        QCOMPARE(sink.events()[0].value("event").toString(), QStringLiteral("signed_in"));
    }

    void startingOptedOutSendsNothingNotEvenLifecycle()
    {
        RecordingSender sink;
        HttpAnalyticsClient::Configuration config = configuration();
        config.optOut = true;
        // Switched on here because configuration() turns it off, which would leave no lifecycle
        // event to suppress.
        config.captureApplicationLifecycleEvents = true;
        HttpAnalyticsClient client(config);
        client.setSender(sink.sender());
        // flushAt is still 1, so this event would go out at once if the opt-out did not stop it.
        client.capture(AnalyticsEvent::SignedOut);
        client.flush();
        QVERIFY(client.isOptedOut());
        QVERIFY(sink.bodies.isEmpty());
    }

    // Each row breaks one thing the client needs: the project key, the endpoint, its scheme or its
    // host.
    void unconfiguredClientSendsNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QUrl>("endpoint");
        QTest::newRow("no key") << QString() << QUrl(QStringLiteral("https://ingest.example.net/batch"));
        QTest::newRow("no endpoint") << projectKey << QUrl();
        // Differs from the default endpoint of configuration() only in the scheme, so the scheme
        // alone decides.
        QTest::newRow("plain http elsewhere") << projectKey << QUrl(QStringLiteral("http://ingest.example.net/batch"));
        // Parses with a scheme and a path but an empty host, which a check for an empty URL would
        // not catch.
        QTest::newRow("no host") << projectKey << QUrl(QStringLiteral("https:///batch"));
    }

    void unconfiguredClientSendsNothing()
    {
        QFETCH(QString, key);
        QFETCH(QUrl, endpoint);
        HttpAnalyticsClient::Configuration config = configuration(endpoint);
        config.projectKey = key;
        // Must be registered before the warning comes. It also demands the warning: Qt Test fails
        // the row if no such message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Usage analytics off.*")));
        RecordingSender sink;
        HttpAnalyticsClient client(config);
        client.setSender(sink.sender());
        client.capture(AnalyticsEvent::SignedIn);
        client.flush();
        QVERIFY(!client.isEnabled());
        // The event is not stored for a later send either.
        QCOMPARE(client.queuedEventCount(), 0);
        QVERIFY(sink.bodies.isEmpty());
    }

    // The inner block ends the first store before the second opens the same file, so the equal id
    // has to come from disk and not from memory.
    void anonymousIdIsMadeOnceAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        QString first;
        {
            PreferencesStore store(path);
            first = HttpAnalyticsClient::anonymousId(store);
        }
        // A text that is no UUID gives a null QUuid, so this checks the form of the id.
        QVERIFY(!QUuid::fromString(first).isNull());
        PreferencesStore store(path);
        QCOMPARE(HttpAnalyticsClient::anonymousId(store), first);
    }

    // Over real HTTP: one batch, its documented shape, and the key in no log.
    void batchIsPostedToTheEndpoint()
    {
        SandboxServer server;
        QVERIFY(server.start());
        // Answers the posts to this path with success until a reply is scripted for one below.
        server.addRoute("POST", QStringLiteral("/ingest/batch"),
                        [](const SandboxRequest &) { return ScriptedReply::json(QJsonObject{{"status", 1}}); });
        QUrl endpoint = server.baseUrl();
        endpoint.setPath(QStringLiteral("/ingest/batch"));

        // Debug messages of all categories except Qt's own are let through, so the search for the
        // key covers the most detailed output as well.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
        s_messages.clear();
        // Installed before the client is built, so messages from its constructor are searched too.
        const QtMessageHandler previous = qInstallMessageHandler(captureAll);

        HttpAnalyticsClient::Configuration config = configuration(endpoint);
        config.captureApplicationLifecycleEvents = true;
        // application_opened takes the first of the three places, so two captures fill the batch.
        config.flushAt = 3;
        HttpAnalyticsClient client(config);
        // The spy has to exist before the capture that sends, or it could miss the signal.
        QSignalSpy finished(&client, &HttpAnalyticsClient::batchFinished);
        client.capture(AnalyticsEvent::StatusChanged, {{"source", "drag"}});
        client.capture(AnalyticsEvent::AttachmentsUploaded, {{"count", 3}}); // the third event sends the batch
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);

        // A refused batch is dropped quietly, and the key is not logged either.
        server.scriptReply("POST", QStringLiteral("/ingest/batch"), ScriptedReply{500, {}, "{\"error\":\"bad key\"}"});
        client.capture(AnalyticsEvent::SignedOut);
        // One event is below the limit of three, so it leaves only through flush().
        client.flush();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(1).at(0).toBool(), false);

        // Capturing ends before the loop walks the list, so the list does not grow meanwhile.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        for (const QString &message : std::as_const(s_messages))
            QVERIFY2(!message.contains(projectKey), qPrintable(message));

        const QList<RecordedRequest> log = server.requestLog();
        // One request per batch: the one answered with 500 was not sent a second time.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].method, QByteArray("POST"));
        QCOMPARE(log[0].path, QStringLiteral("/ingest/batch"));
        // The recorded header names are looked up in lower case.
        QCOMPARE(log[0].headers.value("content-type"), QByteArray("application/json"));
        QVERIFY(!log[0].headers.contains("authorization"));
        const QJsonObject body = QJsonDocument::fromJson(log[0].body).object();
        // The project key travels in the body as api_key, which is why no authorization header is
        // expected above.
        QCOMPARE(body.keys(), (QStringList{"api_key", "batch", "sent_at"}));
        QCOMPARE(body.value("api_key").toString(), projectKey);
        QVERIFY(QDateTime::fromString(body.value("sent_at").toString(), Qt::ISODateWithMs).isValid());
        const QJsonArray batch = body.value("batch").toArray();
        QCOMPARE(batch.size(), 3);
        QStringList names;
        for (const QJsonValue &event : batch) {
            names << event.toObject().value("event").toString();
            QCOMPARE(event.toObject().value("distinct_id").toString(), config.anonymousId);
            QVERIFY(QDateTime::fromString(event.toObject().value("timestamp").toString(), Qt::ISODateWithMs).isValid());
        }
        // The events keep the order of their capture, with the lifecycle event first.
        QCOMPARE(names, (QStringList{"application_opened", "status_changed", "attachments_uploaded"}));
        QCOMPARE(batch[2].toObject().value("properties").toObject(), (QJsonObject{{"count", 3}}));
        // The refused signed_out event was not put back into the queue.
        QCOMPARE(client.queuedEventCount(), 0);
    }
};

QTEST_GUILESS_MAIN(AnalyticsTest)
#include "tst_Analytics.moc"
