/*
 * Runs AppSettings over a PreferencesStore on a real JSON file and checks both ends, the value a
 * QML reader gets and what the file holds. Several tests take their rows from AppPreferenceSchema
 * and CardFieldDescriptions, so a new preference of a known type is covered without an edit. A
 * store is built first and the settings on top of it; a second store on the same path then stands
 * for the next start. Some changes are written at once and others after a settling delay, so a
 * test either reads the file directly or polls for it. Further tests feed in damaged files and
 * make writes fail, then check the problem the settings report. The tests share one temporary
 * folder, which init() empties of preferences files.
 */
#include "app/AppPreferenceSchema.h"
#include "app/AppSettings.h"
#include "app/PreferencesStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QRegularExpression>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>

namespace {

// A file that cannot be opened, and one that does not hold a JSON object, both come back as an
// empty object. A test that needs to know whether the file exists has to ask QFile::exists.
QJsonObject fileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A preference as QML reads it; an optional one while unset reads as
// nothing (QML sees its `has…` property false).
QVariant qmlValue(const QObject &settings, const char *property)
{
    // Builds the name of the companion property: for "selectedProjectKey" the bytes are first
    // "hasselectedProjectKey", then index 3, the first letter after "has", is raised to give
    // "hasSelectedProjectKey".
    QByteArray has = QByteArray("has") + property;
    has[3] = char(QChar::toUpper(uint(has[3])));
    const QVariant set = settings.property(has.constData());
    // A preference that is not optional has no such companion, so property() returns an invalid
    // variant and the value itself is read. Only a valid false means unset.
    if (set.isValid() && !set.toBool())
        return QVariant();
    return settings.property(property);
}

// QVERIFY returns from this helper only: a failed open marks the test as failed, but the calling
// test function runs on. The file is closed, and its contents flushed, when the QFile goes out of
// scope.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Limits the size of files this process writes (as a full disk would)
// while it lives: a write past it fails with EFBIG instead of a signal.
class FileSizeLimit
{
public:
    // Lowers only the soft limit and keeps the hard one, so that the process may raise it again
    // afterwards. The limit holds for every file the process writes, so an instance should live no
    // longer than the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_set = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        // Ignoring the signal comes before the limit is lowered. With the default action, the
        // first write past the limit would end the test process instead of returning an error.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        // True only if reading the old limit and setting the new one both worked. A test has to
        // check isSet(), or it could pass without any write having been held back.
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Undoes the constructor in reverse: the limit goes back up first, and only then does the
        // signal get its old handler.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, and the first of the two to go
    // would lift the limit while the other still lives.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

// What a test assigns to a preference, as QML would, and what the store then
// holds: a value unlike its default, of the kind QML sees.
struct Sample
{
    // The two differ in form for a list, where QML assigns a QStringList and the file holds a JSON
    // array.
    QVariant assigned;
    QJsonValue stored;
};

// Derives the sample from the default, so that it stays different if the default changes. The
// tests count on that difference: assigning an equal value would send no signal and their count of
// one would fail.
Sample sampleFor(const AppPreferenceDescription &d)
{
    switch (d.qmlType.id()) {
    case QMetaType::Bool:
        return {!d.qmlFallback.toBool(), !d.qmlFallback.toBool()};
    case QMetaType::LongLong:
        // An interval with default 5 gets 14. An optional preference has an invalid default, which
        // converts to 0, so the selected board gets 9.
        return {d.qmlFallback.toLongLong() + 9, d.qmlFallback.toLongLong() + 9};
    case QMetaType::Double:
        // A quarter is exact in binary, so a scale of 1.0 becomes exactly 1.25 and survives the
        // trip through JSON text without rounding.
        return {d.qmlFallback.toDouble() + 0.25, d.qmlFallback.toDouble() + 0.25};
    case QMetaType::QString:
        return {QStringLiteral("HBR"), QStringLiteral("HBR")};
    case QMetaType::QStringList:
        // One element is enough and avoids a question of order: the hidden id lists come back
        // sorted and without repeats, and a single id reads the same either way.
        return {QStringList{"10001"}, QJsonArray{"10001"}};
    }
    // Ends the whole run, so a preference of a new type cannot slip through untested; it needs a
    // case here and in wrongKindsFor().
    qFatal("No sample of a preference of type %s", d.qmlType.name());
}

// Stored values of a kind other than the preference's: text is never parsed
// into a number or a Boolean, nor a number into text.
QList<QByteArray> wrongKindsFor(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        // Each is something a lenient conversion would accept: the text "false", the number 0 and
        // null could all pass for a Boolean false.
        return {"\"false\"", "0", "null"};
    case QMetaType::LongLong:
        return {"\"10\"", "true", "[10]"};
    case QMetaType::Double:
        return {"\"1.5\"", "false", "null"};
    case QMetaType::QString:
        return {"5", "[\"a\"]", "null"};
    case QMetaType::QStringList:
        // In the second value one number among the texts spoils the whole list: the default is
        // expected, not a list of just "a".
        return {"\"a\"", "[\"a\", 1]", "{}"};
    }
    qFatal("No wrong kinds for a preference of type %s", type.name());
}

// The preferences kept in the store, and the card's switches, each as
// (property, key, default as QML sees it, the type QML sees).
struct StoredProperty
{
    // For a card switch this is its settingName, so both sources can be read and assigned through
    // the same QObject property calls.
    QByteArray property;
    QString key;
    QVariant fallback;
    // Kept beside the default because an optional preference's default is an invalid variant and
    // could not tell which type is stored.
    QMetaType type;
};

// Joins the two sources into one list, so that the tests using it treat schema preferences and
// card switches alike.
QList<StoredProperty> storedProperties()
{
    QList<StoredProperty> properties;
    for (const AppPreferenceDescription &d : AppPreferenceSchema::all()) {
        // A preference without a key lives in memory only and has nothing in the file to check.
        if (d.key)
            properties.append({d.name, QString::fromLatin1(d.key), d.qmlFallback, d.qmlType});
    }
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
        properties.append({d.settingName, QString::fromLatin1(d.preferenceKey), d.shownByDefault,
                           QMetaType::fromType<bool>()});
    return properties;
}

// At namespace scope because a Qt message handler is a plain function pointer and cannot carry an
// object. Lines pile up across calls, so a test clears the list before it installs the handler.
QStringList s_debugLines;
void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // While this handler is installed, messages of other kinds are dropped without a trace, so it
    // should be in place for as few calls as possible.
    if (type == QtDebugMsg)
        s_debugLines.append(message);
}

} // namespace

class AppSettingsTest : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, not one per test; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString path(const char *name = "preferences.json") const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts without a file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QDir dir(m_dir.path());
        // The star also catches the copies set aside as "preferences.json.damaged" and their
        // numbered followers, which would otherwise change the name the next damaged file gets.
        for (const QString &name : dir.entryList({QStringLiteral("preferences.json*")}, QDir::Files))
            QVERIFY(QFile::remove(dir.filePath(name)));
    }

    void emptyStoreGivesDefaultsAndWritesNothing()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        // An optional preference compares as an invalid variant on both sides, so "unset" is told
        // apart from an empty text or a zero.
        for (const AppPreferenceDescription &d : AppPreferenceSchema::all())
            QVERIFY2(qmlValue(settings, d.name) == d.qmlFallback, d.name);
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all())
            QVERIFY2(settings.cardShows(d.field) == d.shownByDefault, d.settingName);
        // Building the settings and reading every value must not create the file; defaults are
        // written only when something assigns them.
        QVERIFY(!QFile::exists(path()));
    }

    // The keys users' files hold the preferences under: a preference keeps
    // its key for good.
    void keysAreThoseUsersFilesHold()
    {
        // Written out by hand rather than taken from the schema, because the schema is what is
        // being checked. Changing a key there would make users' stored values read as unset or
        // default.
        const QMap<QByteArray, QString> keys{
            {"selectedProjectKey", "selectedProjectKey"},
            {"selectedBoardId", "selectedBoardId"},
            {"autoRefreshInterval", "autoRefreshInterval"},
            {"autoRefreshEnabled", "autoRefreshEnabled"},
            {"cardExtraFieldIds", "cardConfig.customFieldIds"},
            {"columnOrder", "board.columnOrder"},
            {"fontSizeScale", "board.fontSizeScale"},
            {"doneColumnExpirationDays", "board.doneColumnExpirationDays"},
            {"sidebarVisible", "ui.sidebarVisible"},
            {"boardSectionExpanded", "ui.sidebar.boardExpanded"},
            {"releaseSectionExpanded", "ui.sidebar.releaseExpanded"},
            {"detailPanelWidth", "ui.detailPanelWidth"},
            {"hiddenIssueTypeIds", "filter.hiddenIssueTypeIds"},
            {"hiddenStatusIds", "filter.hiddenStatusIds"},
            {"cardShowIssueType", "cardConfig.showIssueType"},
            {"cardShowAssignee", "cardConfig.showAssignee"},
            {"cardShowPriority", "cardConfig.showPriority"},
            {"cardShowLabels", "cardConfig.showLabels"},
            {"cardShowFixVersion", "cardConfig.showFixVersion"},
            {"cardShowEpic", "cardConfig.showEpic"},
            {"cardShowStoryPoints", "cardConfig.showStoryPoints"},
            {"cardShowDueDate", "cardConfig.showDueDate"},
        };
        QMap<QByteArray, QString> found;
        for (const StoredProperty &p : storedProperties()) {
            // Names not listed above are passed over, so a new preference does not fail this test
            // and stays unguarded until it is added to the list. A listed one that is renamed or
            // loses its key goes missing from the result and fails.
            if (keys.contains(p.property))
                found.insert(p.property, p.key);
        }
        QCOMPARE(found, keys);
    }

    // Each preference, the card's switches among them: its default with an
    // empty store, its own key (as users' files hold it) for an assignment,
    // one change told by its own signal, and the value read back at the
    // next start. What a drag or a slider sets (the panel's width, the font
    // scale) reaches the file once it settles, the rest at once.
    void eachPreferenceIsStoredUnderItsKey_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("fallback");
        QTest::addColumn<QVariant>("assigned");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("settles");

        for (const AppPreferenceDescription &d : AppPreferenceSchema::all()) {
            // Without a key there is nothing to find in the file, so the preference gets no row.
            if (!d.key)
                continue;
            const Sample sample = sampleFor(d);
            QTest::newRow(d.name) << QByteArray(d.name) << QString::fromLatin1(d.key) << d.qmlFallback
                                  << sample.assigned << sample.stored << d.settles;
        }
        // The switches have no settling flag; their rows pass false, which demands that the file
        // be there as soon as the setter returns.
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
            QTest::newRow(d.settingName) << QByteArray(d.settingName) << QString::fromLatin1(d.preferenceKey)
                                         << QVariant(d.shownByDefault) << QVariant(!d.shownByDefault)
                                         << QJsonValue(!d.shownByDefault) << false;
        }
    }

    void eachPreferenceIsStoredUnderItsKey()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, fallback);
        QFETCH(QVariant, assigned);
        QFETCH(QJsonValue, stored);
        QFETCH(bool, settles);

        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(qmlValue(settings, property.constData()), fallback);
        const QMetaObject *meta = settings.metaObject();
        // Goes through the meta-object, as QML does, so the row needs only the property's name and
        // not its setter or signal.
        const QMetaProperty described = meta->property(meta->indexOfProperty(property.constData()));
        QVERIFY(described.hasNotifySignal());
        // The "2" is the prefix the SIGNAL() macro puts before a signature. QSignalSpy expects it
        // when it is given a signal as text.
        QSignalSpy changed(&settings, QByteArray("2" + described.notifySignal().methodSignature()).constData());
        // setProperty() returns false for a name that is not a declared, writable property, so a
        // misspelled name fails here and does not just become a dynamic property.
        QVERIFY(settings.setProperty(property.constData(), assigned));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(qmlValue(settings, property.constData()), assigned);
        // Checked with no event loop run in between: a change written at once must already be on
        // disk, and one that settles must not be there yet.
        QCOMPARE(QFile::exists(path()), !settles);
        // Compares the whole object, so the assignment must write its own key and no defaults
        // beside it. The macro runs the event loop while it polls, which lets the settling timer
        // fire.
        QTRY_COMPARE(fileContents(path()), (QJsonObject{{key, stored}}));
        // Opens the file afresh while the first store is still alive, so the value can only have
        // come from the disk.
        PreferencesStore reread(path());
        QCOMPARE(qmlValue(AppSettings(&reread), property.constData()), assigned);
    }

    // A drag of the panel's edge sets its width at every move: the file is
    // written once the width stops changing, with the last width, and not
    // again; a change that must reach the disk at once takes a waiting one
    // along; the store going (at quit) writes what waits.
    void changesOfADragAreWrittenOnceTheySettle()
    {
        {
            PreferencesStore store(path());
            AppSettings settings(&store);
            for (int step = 1; step <= 30; ++step) {
                // The widths run from 521 to 550, so the file checked afterwards must hold 550,
                // the last one.
                settings.setDetailPanelWidth(520 + step);
                QTest::qWait(10); // the moves of a hand, 10 ms apart
                QVERIFY2(!QFile::exists(path()), qPrintable(QStringLiteral("written at move %1").arg(step)));
            }
            QTRY_COMPARE(fileContents(path()).value("ui.detailPanelWidth"), QJsonValue(550));
            // With the file deleted, any later write would bring it back. Waiting twice the
            // settling delay shows that the 30 moves left no further write queued.
            QVERIFY(QFile::remove(path()));
            QTest::qWait(2 * PreferencesStore::settleDelayMs); // nothing more is written
            QVERIFY(!QFile::exists(path()));

            // The scale alone would wait. The sidebar change that follows is written at once and
            // must carry the scale with it, so the file can be read without polling.
            settings.setFontSizeScale(1.3);
            settings.setSidebarVisible(false);
            const QJsonObject both = fileContents(path());
            QCOMPARE(both.value("board.fontSizeScale"), QJsonValue(1.3));
            QCOMPARE(both.value("ui.sidebarVisible"), QJsonValue(false));
            // The file was deleted above, yet the width is back: a write puts out all the store
            // holds, not just what changed.
            QCOMPARE(both.value("ui.detailPanelWidth"), QJsonValue(550));

            // Both changes are still waiting when the block ends. The settings go first and the
            // store after them, as locals are destroyed in reverse order, and the store's end has
            // to write the two values.
            settings.setDetailPanelWidth(600);
            settings.setFontSizeScale(0.9);
        }
        const QJsonObject atQuit = fileContents(path());
        QCOMPARE(atQuit.value("ui.detailPanelWidth"), QJsonValue(600));
        QCOMPARE(atQuit.value("board.fontSizeScale"), QJsonValue(0.9));
    }

    // Stored values are read by kind: text is never parsed into a number or
    // a Boolean, and a value of the wrong kind reads as the default while it
    // stays in the store.
    void storedValuesReadByKind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("storedJson");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("interval as number") << "autoRefreshInterval" << QByteArray("10") << QByteArray("autoRefreshInterval") << QVariant(qint64(10));
        // A fraction is not rounded for a whole-number preference: 2.5 gives the default 5, not 2
        // or 3.
        QTest::newRow("interval fractional") << "autoRefreshInterval" << QByteArray("2.5") << QByteArray("autoRefreshInterval") << QVariant(qint64(5));
        QTest::newRow("sidebar false") << "ui.sidebarVisible" << QByteArray("false") << QByteArray("sidebarVisible") << QVariant(false);
        QTest::newRow("labels true") << "cardConfig.showLabels" << QByteArray("true") << QByteArray("cardShowLabels") << QVariant(true);
        // JSON does not tell 2 from 2.0, so a number without a fraction must be accepted for a
        // floating-point preference.
        QTest::newRow("scale whole number") << "board.fontSizeScale" << QByteArray("2") << QByteArray("fontSizeScale") << QVariant(2.0);
        QTest::newRow("width") << "ui.detailPanelWidth" << QByteArray("610.5") << QByteArray("detailPanelWidth") << QVariant(610.5);
        // The number is whole but far beyond what 64 bits can hold, so it counts as unreadable and
        // gives the default 0 instead of an overflowed conversion.
        QTest::newRow("expiry huge") << "board.doneColumnExpirationDays" << QByteArray("1e300") << QByteArray("doneColumnExpirationDays") << QVariant(qint64(0));
        QTest::newRow("column order") << "board.columnOrder" << QByteArray("[\"Done\", \"To Do\"]") << QByteArray("columnOrder") << QVariant(QStringList{"Done", "To Do"});
        QTest::newRow("board id") << "selectedBoardId" << QByteArray("42") << QByteArray("selectedBoardId") << QVariant(qint64(42));
        // This is 2^53 + 1, the first whole number a double cannot hold. Reading it through a
        // double would give 9007199254740992.
        QTest::newRow("board id large") << "selectedBoardId" << QByteArray("9007199254740993") << QByteArray("selectedBoardId") << QVariant(qint64(9007199254740993));
        // An empty text is a stored value and not the same as unset, which would come back as an
        // invalid variant.
        QTest::newRow("project empty text") << "selectedProjectKey" << QByteArray("\"\"") << QByteArray("selectedProjectKey") << QVariant(QString(""));
        // Hidden ids are a set: the repeated "3" is dropped and QML sees the rest sorted, whatever
        // order the file has them in.
        QTest::newRow("hidden statuses repeated") << "filter.hiddenStatusIds" << QByteArray("[\"3\", \"1\", \"3\"]") << QByteArray("hiddenStatusIds") << QVariant(QStringList{"1", "3"});
    }

    void storedValuesReadByKind()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, storedJson);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);

        // The value is spliced in as raw text, so the parser meets exactly the digits or brackets
        // of the row, without a JSON writer changing them first.
        const QByteArray file = "{\"" + key.toUtf8() + "\": " + storedJson + "}";
        writeFile(path(), file);
        PreferencesStore store(path());
        AppSettings settings(&store);
        const QVariant actual = qmlValue(settings, property.constData());
        if (!expected.isValid())
            QVERIFY2(!actual.isValid() || actual.isNull(), qPrintable(actual.toString()));
        else
            QCOMPARE(actual, expected);
        // Reading never rewrites the store.
        QCOMPARE(QFile(path()).size(), qint64(file.size()));
    }

    // A value of the wrong kind, for every stored preference and switch,
    // reads as the default and stays in the store as it is.
    void aValueOfTheWrongKindReadsAsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("storedJson");
        QTest::addColumn<QVariant>("fallback");

        // One row for each pairing of a property with a wrong value. The value is part of the
        // row's name, so a failure says at once which pair it was.
        for (const StoredProperty &p : storedProperties()) {
            for (const QByteArray &json : wrongKindsFor(p.type))
                QTest::addRow("%s %s", p.property.constData(), json.constData()) << p.property << p.key << json
                                                                                   << p.fallback;
        }
    }

    void aValueOfTheWrongKindReadsAsTheDefault()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QByteArray, storedJson);
        QFETCH(QVariant, fallback);

        const QByteArray file = "{\"" + key.toUtf8() + "\": " + storedJson + "}";
        writeFile(path(), file);
        PreferencesStore store(path());
        AppSettings settings(&store);
        // For an optional preference the default is unset, so a number stored as the project key
        // must read as though the key were absent.
        QCOMPARE(qmlValue(settings, property.constData()), fallback);
        // Guards the user's file: falling back to a default must not write that default over the
        // value that could not be used.
        QCOMPARE(QFile(path()).size(), qint64(file.size()));
    }

    // Every assignment of every stored preference and switch is written,
    // an unchanged value included; only a change is told, once.
    void everyAssignmentIsWrittenAndEachChangeToldOnce_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("assigned");

        // The sample always differs from the default, which is what makes the first assignment in
        // each row count as a change.
        for (const AppPreferenceDescription &d : AppPreferenceSchema::all()) {
            if (d.key)
                QTest::newRow(d.name) << QByteArray(d.name) << QString::fromLatin1(d.key) << sampleFor(d).assigned;
        }
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
            QTest::newRow(d.settingName) << QByteArray(d.settingName) << QString::fromLatin1(d.preferenceKey)
                                         << QVariant(!d.shownByDefault);
        }
    }

    void everyAssignmentIsWrittenAndEachChangeToldOnce()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        QFETCH(QVariant, assigned);

        PreferencesStore store(path());
        AppSettings settings(&store);
        const QMetaObject *meta = settings.metaObject();
        const QMetaProperty described = meta->property(meta->indexOfProperty(property.constData()));
        QSignalSpy changed(&settings, QByteArray("2" + described.notifySignal().methodSignature()).constData());

        QVERIFY(settings.setProperty(property.constData(), assigned));
        QCOMPARE(changed.count(), 1);
        // Asks the store and not the file, since a settling preference has not reached the disk
        // yet.
        QVERIFY(store.contains(key));
        // Takes the key out behind the settings' back. They still hold the same value, so only a
        // real second write can make the key appear again.
        store.remove(key);
        QVERIFY(settings.setProperty(property.constData(), assigned)); // unchanged: written, not told
        QCOMPARE(changed.count(), 1);
        QVERIFY(store.contains(key));
        QCOMPARE(qmlValue(settings, property.constData()), assigned);
    }

    void everyAssignmentWritesButOnlyChangesNotify()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QSignalSpy interval(&settings, &AppSettings::autoRefreshIntervalChanged);
        QSignalSpy board(&settings, &AppSettings::selectedBoardIdChanged);
        QSignalSpy hidden(&settings, &AppSettings::hiddenStatusIdsChanged);

        // Storing the default explicitly pins the user's choice in the file, even though nothing
        // changes for a reader.
        settings.setAutoRefreshInterval(5); // the default: written, not notified
        QCOMPARE(interval.count(), 0);
        QCOMPARE(fileContents(path()).value("autoRefreshInterval").toInteger(), 5);

        settings.setAutoRefreshInterval(10);
        QCOMPARE(interval.count(), 1);
        QCOMPARE(fileContents(path()).value("autoRefreshInterval").toInteger(), 10);

        // Debug output of the category may be off by default, so it is switched on for these calls
        // and the rules are cleared again after them.
        QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.settings.debug=true"));
        s_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        settings.setSelectedBoardId(7);
        // As the settings keep their own copy of the value, removing the key does not change what
        // they report; it only makes the second write visible.
        store.remove(QStringLiteral("selectedBoardId"));
        settings.setSelectedBoardId(7); // unchanged: written and logged again, not notified
        // The old handler returns before any comparison. A QCOMPARE that fails returns from the
        // function at once and would leave the capturing handler in place for the tests that
        // follow.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(board.count(), 1);
        QCOMPARE(fileContents(path()).value("selectedBoardId").toInteger(), 7);
        QCOMPARE(s_debugLines, (QStringList{"Selected board: 7", "Selected board: 7"}));

        settings.setHiddenStatusIds({"1", "2"});
        // The same two ids in another order are the same set, so the second call is no change and
        // sends no signal.
        settings.setHiddenStatusIds({"2", "1"});
        QCOMPARE(hidden.count(), 1);
    }

    // A handler that assigns again while being told of a change must leave
    // its own value in the store, not the one that triggered it.
    void assignmentFromAChangeHandlerWins()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        // The handler runs inside the outer setter call. Setting 90 tells the handler, which sets
        // 30; that tells it again, and as 30 is not above 30 the chain ends.
        connect(&settings, &AppSettings::doneColumnExpirationDaysChanged, &settings, [&settings] {
            if (settings.doneColumnExpirationDays() > 30)
                settings.setDoneColumnExpirationDays(30);
        });
        settings.setDoneColumnExpirationDays(90);
        QCOMPARE(settings.doneColumnExpirationDays(), 30);
        // A setter that stored its own 90 after sending the signal would overwrite the nested 30
        // here, leaving memory and file at odds. Any setter therefore has to finish storing before
        // it tells of the change.
        QCOMPARE(fileContents(path()).value("board.doneColumnExpirationDays").toInteger(), 30);
    }

    void notANumberAlwaysCountsAsChange()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QSignalSpy scale(&settings, &AppSettings::fontSizeScaleChanged);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        settings.setFontSizeScale(nan);
        // NaN is unequal even to itself, so a plain comparison of old and new sees a change each
        // time and the second call is told as well.
        settings.setFontSizeScale(nan);
        QCOMPARE(scale.count(), 2);
        QVERIFY(std::isnan(settings.fontSizeScale()));
        // The file stays valid JSON (written once the scale settles); the
        // value reads back as the default.
        QTRY_VERIFY(PreferencesStore(path()).contains(QStringLiteral("board.fontSizeScale")));
        // JSON has no NaN, so what is stored under the key is not a number. It is read like any
        // other value of the wrong kind and gives the default 1.0.
        PreferencesStore reread(path());
        QCOMPARE(AppSettings(&reread).fontSizeScale(), 1.0);
    }

    void clearingASelectionRemovesItsKey()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        settings.setSelectedProjectKey(QStringLiteral("ABC"));
        settings.setSelectedBoardId(12);
        // Makes sure the key was there at all; otherwise its absence at the end would prove
        // nothing.
        QVERIFY(fileContents(path()).contains("selectedProjectKey"));
        QSignalSpy project(&settings, &AppSettings::selectedProjectKeyChanged);
        // The two selections are cleared by different routes, one by assigning nothing and the
        // other by its clear method. Both must remove the key and not store an empty text or a
        // zero.
        settings.setSelectedProjectKey(std::nullopt);
        settings.clearSelectedBoardId();
        QCOMPARE(project.count(), 1);
        const QJsonObject written = fileContents(path());
        QVERIFY(!written.contains("selectedProjectKey"));
        QVERIFY(!written.contains("selectedBoardId"));
        PreferencesStore reread(path());
        AppSettings next(&reread);
        // A fresh start must see "never chosen", so an empty optional is expected and not a
        // default value.
        QCOMPARE(next.selectedProjectKey(), std::nullopt);
        QCOMPARE(next.selectedBoardId(), std::nullopt);
    }

    void valuesSurviveARestart()
    {
        {
            PreferencesStore store(path());
            AppSettings settings(&store);
            // Letters outside ASCII check that the text is written and read in the same encoding.
            settings.setSelectedProjectKey(QStringLiteral("ÄÖ-1"));
            settings.setSelectedBoardId(Q_INT64_C(9007199254740993));
            settings.setAutoRefreshInterval(15);
            settings.setAutoRefreshEnabled(false);
            settings.setCardShowDueDate(true);
            settings.setCardExtraFieldIds({"customfield_10016", "timespent"});
            settings.setColumnOrder({"Done", "In Progress", "To Do"});
            // The scale and the panel width settle before they are written. Nothing waits for them
            // here, so they reach the file only because the store writes what is pending when the
            // block ends.
            settings.setFontSizeScale(1.25);
            settings.setDoneColumnExpirationDays(14);
            settings.setSidebarVisible(false);
            settings.setDetailPanelWidth(480.5);
            settings.setHiddenIssueTypeIds({"10001"});
            settings.setHiddenStatusIds({"3", "1", "2"});
            // This one has no place in the file. It is set so that the checks below can show that
            // it does not outlive the settings object.
            settings.setAvailableColumnNames({"To Do"});
        }
        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(settings.selectedProjectKey(), QStringLiteral("ÄÖ-1"));
        QCOMPARE(settings.selectedBoardId(), Q_INT64_C(9007199254740993));
        QCOMPARE(settings.autoRefreshInterval(), 15);
        QCOMPARE(settings.autoRefreshEnabled(), false);
        QCOMPARE(settings.cardShowDueDate(), true);
        QCOMPARE(settings.cardExtraFieldIds(), (QStringList{"customfield_10016", "timespent"}));
        QCOMPARE(settings.columnOrder(), (QStringList{"Done", "In Progress", "To Do"}));
        QCOMPARE(settings.fontSizeScale(), 1.25);
        QCOMPARE(settings.doneColumnExpirationDays(), 14);
        QCOMPARE(settings.sidebarVisible(), false);
        QCOMPARE(settings.detailPanelWidth(), 480.5);
        QCOMPARE(settings.hiddenIssueTypeIds(), QSet<QString>{"10001"});
        // Compared as a set, because the order of assignment is not kept for hidden ids, unlike
        // the column order above.
        QCOMPARE(settings.hiddenStatusIds(), (QSet<QString>{"1", "2", "3"}));
        QVERIFY(settings.availableColumnNames().isEmpty());
        QVERIFY(!fileContents(path()).contains("availableColumnNames"));
    }

    // Settings read the store when they are built and keep their own values from then on. Two
    // instances over one store drift apart, so code that needs live values has to share one
    // instance.
    void secondInstanceDoesNotSeeLaterAssignments()
    {
        PreferencesStore store(path());
        AppSettings first(&store);
        AppSettings second(&store);
        first.setAutoRefreshInterval(30);
        QCOMPARE(second.autoRefreshInterval(), 5);
        // An instance built after the assignment reads 30, which shows that the store had it and
        // only the older instance was behind.
        QCOMPARE(AppSettings(&store).autoRefreshInterval(), 30);
    }

    // A file that cannot be read whole is set aside beside it, never
    // overwritten; what can be read of its start is used and written to a
    // new file at once, and the settings say so, for this start only.
    void damagedFileIsSetAsideAndWhatCanBeReadIsUsed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QVariantMap>("expected");

        // The order of the members matters: the rows below cut this text at chosen places and
        // expect just the members before the cut.
        const QByteArray whole = "{\n"
                                 "    \"autoRefreshInterval\": 10,\n"
                                 "    \"autoRefreshEnabled\": false,\n"
                                 "    \"board.columnOrder\": [\"Done\", \"To Do\"],\n"
                                 "    \"selectedProjectKey\": \"HBR\",\n"
                                 "    \"cardConfig.showLabels\": true,\n"
                                 "    \"ui.detailPanelWidth\": 610.5,\n"
                                 "    \"ui.sidebarVisible\": false,\n"
                                 "    \"filter.hiddenStatusIds\": [\"3\", \"4\"],\n"
                                 "    \"board.fontSizeScale\": 1.25\n"
                                 "}\n";
        // The last three entries are defaults. They are listed so that the test also notices a
        // member read from beyond the cut.
        const QVariantMap firstSix{{"autoRefreshInterval", qint64(10)},
                                   {"autoRefreshEnabled", false},
                                   {"columnOrder", QStringList{"Done", "To Do"}},
                                   {"selectedProjectKey", QStringLiteral("HBR")},
                                   {"cardShowLabels", true},
                                   {"detailPanelWidth", 610.5},
                                   {"sidebarVisible", true},
                                   {"hiddenStatusIds", QStringList()},
                                   {"fontSizeScale", 1.0}};
        // The invalid variant for the project key means "unset"; the test checks that entry for
        // null instead of comparing it.
        const QVariantMap defaults{{"autoRefreshInterval", qint64(5)},
                                   {"autoRefreshEnabled", true},
                                   {"columnOrder", QStringList()},
                                   {"selectedProjectKey", QVariant()},
                                   {"cardShowLabels", false},
                                   {"sidebarVisible", true}};
        // Twelve characters past the start of the key leaves `"ui.sidebarV`, a cut inside a
        // member's name. The six members before it are whole and must be kept.
        QTest::newRow("cut in half") << whole.left(whole.indexOf("\"ui.sidebarVisible\"") + 12) << firstSix;
        QVariantMap firstSeven = firstSix;
        firstSeven["sidebarVisible"] = false;
        // The text ends right after `["3"`. The array has one whole element but no end, so it is
        // dropped entirely; a list of just "3" would look like a choice the user never made.
        QTest::newRow("cut inside an array")
            << whole.left(whole.indexOf("[\"3\"") + 4) << firstSeven;
        // Starts from the defaults because only the first member counts in the two cases that use
        // it.
        QVariantMap firstOne = defaults;
        firstOne["autoRefreshInterval"] = qint64(10);
        firstOne["doneColumnExpirationDays"] = qint64(0);
        // 12 may be the start of 120.
        QTest::newRow("cut inside a number")
            << QByteArray("{\"autoRefreshInterval\": 10, \"board.doneColumnExpirationDays\": 12") << firstOne;
        // A readable member further on is not searched for: reading goes from the start and stops
        // at the first thing that is not JSON.
        QTest::newRow("garbage") << QByteArray("\x01\x7f\xfe garbage {\"autoRefreshInterval\": 10}") << defaults;
        // The JSON itself is valid, but preferences must be an object at the top. The object
        // inside the array is not used in its place.
        QTest::newRow("wrong top-level type") << QByteArray("[{\"autoRefreshInterval\": 10}]") << defaults;
        // An empty file counts as damaged, unlike a missing one, so it too is set aside and
        // reported.
        QTest::newRow("nothing in it") << QByteArray() << defaults;
        // Reading stops at "flase", so the false that follows for autoRefreshEnabled is ignored
        // and the expected value stays true.
        QTest::newRow("a member after broken text")
            << QByteArray("{\"autoRefreshInterval\": 10, \"ui.sidebarVisible\": flase, \"autoRefreshEnabled\": false}")
            << firstOne;
    }

    void damagedFileIsSetAsideAndWhatCanBeReadIsUsed()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QVariantMap, expected);
        writeFile(path(), contents);
        const QString aside = path() + QStringLiteral(".damaged");
        QFile::remove(aside);

        // ignoreMessage() also fails the test if the message never comes, so this checks the
        // warning as well as hiding it. The path is escaped because its dots would otherwise match
        // any character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preferences file is damaged .*: kept it as ")
                                                              + QRegularExpression::escape(aside)));
        {
            PreferencesStore store(path());
            AppSettings settings(&store);
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const QVariant actual = qmlValue(settings, it.key().toLatin1().constData());
                if (!it.value().isValid())
                    QVERIFY2(actual.isNull(), qPrintable(it.key()));
                else
                    QCOMPARE(actual, it.value());
            }
            // The old file, byte for byte, beside the new one.
            QFile old(aside);
            QVERIFY(old.open(QIODevice::ReadOnly));
            // Compared as raw bytes, since the copy is all the user has left of the values that
            // could not be read.
            QCOMPARE(old.readAll(), contents);
            // Said once, naming where the old file is.
            const QString problem = settings.storageProblem();
            QCOMPARE(problem.count(aside), 1);
            // The name of the copy itself contains "damaged", so the path is taken out before the
            // word is counted.
            QCOMPARE(QString(problem).remove(aside).count(QStringLiteral("damaged")), 1);
            QVERIFY(!problem.contains(QLatin1Char('\n')));
        }
        // What was read lives on in the new file; the next start finds nothing wrong.
        PreferencesStore again(path());
        AppSettings settings(&again);
        QCOMPARE(settings.storageProblem(), QString());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QVariant actual = qmlValue(settings, it.key().toLatin1().constData());
            // Unset entries are skipped here; they were checked for null at the first start.
            if (it.value().isValid())
                QCOMPARE(actual, it.value());
        }
    }

    // A copy set aside before is never written over; while the file cannot
    // be set aside at all, nothing is written over it either.
    void damagedFileKeepsEveryEarlierCopy()
    {
        // Takes the first name, so the store has to move on to "-2" and must leave this content
        // alone.
        writeFile(path() + QStringLiteral(".damaged"), "first");
        // Any text that is not JSON makes the file damaged; this word also tells the two copies
        // apart below.
        writeFile(path(), "second");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept it as .*\\.damaged-2")));
        {
            PreferencesStore store(path());
            QCOMPARE(store.damagedFilePath(), path() + QStringLiteral(".damaged-2"));
        }
        QFile first(path() + QStringLiteral(".damaged"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("first"));
        QFile second(path() + QStringLiteral(".damaged-2"));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), QByteArray("second"));
        QFile::remove(first.fileName());
        QFile::remove(second.fileName());
    }

    void damagedFileThatCannotBeSetAsideStaysAsItIs()
    {
        // Every name beside it taken.
        QTemporaryDir crowded;
        const QString file = crowded.filePath(QStringLiteral("preferences.json"));
        // Covers ".damaged" for 1 and then ".damaged-2" up to ".damaged-100", a hundred names in
        // all.
        for (int n = 1; n <= 100; ++n)
            writeFile(file + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)), "x");
        writeFile(file, "{\"autoRefreshInterval\": 10, \"ui.sid");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be set aside")));
        PreferencesStore store(file);
        AppSettings settings(&store);
        // Failing to keep a copy does not stop the reading: the member before the cut is still
        // used for this session.
        QCOMPARE(settings.autoRefreshInterval(), 10);
        QVERIFY2(settings.storageProblem().contains(file + QStringLiteral(" is damaged")),
                 qPrintable(settings.storageProblem()));
        // Expected only now, because the refusal comes with the first attempt to write and not
        // when the store opens.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not writing preferences over the damaged file")));
        settings.setSidebarVisible(false);
        // The change still holds in memory, so the window behaves as asked although nothing is
        // saved.
        QCOMPARE(settings.sidebarVisible(), false);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"autoRefreshInterval\": 10, \"ui.sid"));
    }

    // A store that cannot write says so through the settings, also for a
    // failure before the settings existed, until a write works again.
    void unwritablePreferencesAreNamed()
    {
        // A plain file stands where a folder is needed, so creating "blocker/config" fails even
        // for a user whom permission bits would not stop.
        const QString blocker = path("blocker");
        writeFile(blocker, "a file where the folder should be");
        const QString unwritable = blocker + QStringLiteral("/config/preferences.json");
        PreferencesStore store(unwritable);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create the preferences folder")));
        // This write fails before any AppSettings exists to receive a signal, so the settings have
        // to ask the store for its problem when they are built.
        store.setValue(QStringLiteral("analytics.anonymousId"), QStringLiteral("early"));
        AppSettings settings(&store);
        QVERIFY2(settings.storageProblem().contains(unwritable), qPrintable(settings.storageProblem()));
        QSignalSpy changed(&settings, &AppSettings::storageProblemChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Could not create the preferences folder")));
        settings.setSidebarVisible(false);
        // The second failure gives the same text, so no signal is sent; otherwise a visible
        // message would be announced anew with every change.
        QCOMPARE(changed.count(), 0); // still the same problem
        QCOMPARE(settings.sidebarVisible(), false);

        // With the file gone the folders can be created, so the next assignment is the first write
        // that works.
        QVERIFY(QFile::remove(blocker));
        settings.setSidebarVisible(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.storageProblem(), QString());
        QCOMPARE(fileContents(unwritable).value("ui.sidebarVisible"), QJsonValue(true));
        // The value whose write failed stayed in the store's memory and goes out with the first
        // successful write.
        QCOMPARE(fileContents(unwritable).value("analytics.anonymousId"), QJsonValue("early"));
    }

    // A write that runs out of room (a full disk, here a file size limit)
    // leaves the last good file whole and says so, until a write works
    // again: a change written at once, and one written once it settles.
    void failedWriteKeepsTheLastGoodFile_data()
    {
        // The two rows take different paths: one write fails inside the setter call, the other
        // later from the event loop.
        QTest::addColumn<bool>("settling");
        QTest::newRow("at once") << false;
        QTest::newRow("once settled") << true;
    }

    void failedWriteKeepsTheLastGoodFile()
    {
        QFETCH(bool, settling);
        PreferencesStore store(path());
        AppSettings settings(&store);
        // Written at once, so a good file exists to be measured and compared. The spy is made
        // after this and starts from a state without problems.
        settings.setColumnOrder({"To Do", "Done"});
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        file.close();
        QSignalSpy changed(&settings, &AppSettings::storageProblemChanged);

        {
            // Room for the file as it is, not for a longer one.
            FileSizeLimit limit(good.size() + 8);
            // Eight spare bytes are too few in either row: a member "ui.detailPanelWidth" or the
            // names "In Progress" and "In Review" each need more than that.
            QVERIFY(limit.isSet());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not write preferences: ")));
            if (settling) {
                settings.setDetailPanelWidth(612.25);
                // The wait must happen inside this block. If the limit were lifted first, the
                // settled write would succeed and there would be no failure to see.
                QTRY_COMPARE(changed.count(), 1);
            } else {
                settings.setColumnOrder({"To Do", "In Progress", "In Review", "Done"});
            }
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content must be there unshortened, so a new version may not be written directly
        // over the file.
        QCOMPARE(file.readAll(), good);
        file.close();
        QCOMPARE(changed.count(), 1);
        QVERIFY2(settings.storageProblem().contains(path()), qPrintable(settings.storageProblem()));
        // A failed write does not take the change back; the settings go on showing what was
        // assigned.
        if (settling)
            QCOMPARE(settings.detailPanelWidth(), 612.25);
        else
            QCOMPARE(settings.columnOrder(), (QStringList{"To Do", "In Progress", "In Review", "Done"}));
        // A write that was given up must not leave a partial file under a similar name beside the
        // real one.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("preferences.json.*")}, QDir::Files), QStringList());

        // An unrelated change triggers the next write. It clears the problem, which is the second
        // signal, and also brings the change that failed to the disk.
        settings.setSidebarVisible(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(settings.storageProblem(), QString());
        if (settling)
            QCOMPARE(fileContents(path()).value("ui.detailPanelWidth"), QJsonValue(612.25));
        else
            QCOMPARE(fileContents(path()).value("board.columnOrder").toArray().size(), 4);
    }

    // QML reads whether an optional preference is set beside its value, and
    // clears it by name.
    void qmlFacingPropertiesSayWhetherSet()
    {
        PreferencesStore store(path());
        AppSettings settings(&store);
        QCOMPARE(settings.property("hasSelectedProjectKey"), QVariant(false));
        // The unset key reads as an empty text here, the same as a key set to "", so QML needs the
        // "has" property to tell the two apart.
        QCOMPARE(settings.property("selectedProjectKey"), QVariant(QString()));
        QVERIFY(settings.setProperty("selectedProjectKey", QStringLiteral("KEY")));
        QCOMPARE(settings.selectedProjectKey(), QStringLiteral("KEY"));
        QCOMPARE(settings.property("hasSelectedProjectKey"), QVariant(true));
        // Called by name, as QML would, which works only while the method is a slot or marked
        // invokable.
        QVERIFY(QMetaObject::invokeMethod(&settings, "clearSelectedProjectKey"));
        QCOMPARE(settings.selectedProjectKey(), std::nullopt);
        QCOMPARE(settings.property("hasSelectedProjectKey"), QVariant(false));
        QVERIFY(settings.setProperty("hiddenIssueTypeIds", QStringList{"b", "a", "b"}));
        // QML is handed a list though the ids are held as a set; the list is sorted so that its
        // order does not vary from one read to the next.
        QCOMPARE(settings.property("hiddenIssueTypeIds").toStringList(), (QStringList{"a", "b"}));
    }
};

// Starts a QCoreApplication without any GUI, which is enough for the event loop the settling timer
// needs and lets the test run without a display.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_AppSettings.moc"
