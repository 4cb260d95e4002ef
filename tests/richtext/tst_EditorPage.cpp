// The editor page in a real engine (Qt WebEngine, windowless): the ADF round
// trip of every sample document, the bridge messages, typing, mentions, the
// submit key and documents that try to run script.
#include "support/WebEngineTestMain.h"

#include "richtext/TipTapCoordinator.h"
#include "richtext/TipTapScripts.h"

#include <QColor>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <functional>
#include <memory>

// Records what the page posts on "editorBridge".
class BridgeMessageSink : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE makes this callable from page script through QWebChannel, which exposes a
    // registered object's signals, slots and invokable methods. It runs while events are being
    // processed, so a test sees new messages only after it has waited.
    Q_INVOKABLE void postMessage(const QJsonValue &body)
    {
        // The message is stored before the signal goes out, so whoever handles received() already
        // finds it in the list.
        messages.append(body);
        emit received();
    }

    // Grows only, in order of arrival. Tests take its size before an action and search from that
    // index on, which keeps messages of earlier tests out of the result.
    QJsonArray messages;

    // One entry per message, so positions match those in `messages`. A message without a text
    // "type" gives an empty string.
    QStringList types() const
    {
        QStringList out;
        for (const QJsonValue &m : messages)
            out.append(m.toObject().value(QLatin1String("type")).toString());
        return out;
    }

    // The first message of `type` posted from index `from` on, or null.
    QJsonObject find(const QString &type, qsizetype from = 0) const
    {
        // A match has at least its "type" member, so it is never an empty object. Callers can
        // therefore use isEmpty() on the result to mean that nothing was found. A `from` equal to
        // the size searches nothing.
        for (qsizetype i = from; i < messages.size(); ++i)
            if (messages.at(i).toObject().value(QLatin1String("type")).toString() == type)
                return messages.at(i).toObject();
        return {};
    }

signals:
    void received();
};

// The bundled editor page in a windowless QWebEnginePage, with the host's
// message shim and key script, as the editor view sets them up.
class EditorPageHarness
{
public:
    // The channel and all scripts are in place before anything is loaded, because scripts are
    // injected while a document loads. The bridge and the scripts share the main world, so they
    // see the same globals as the page's own code.
    EditorPageHarness()
        : m_profile(std::make_unique<QWebEngineProfile>()) // no storage name: off the record
        , m_page(std::make_unique<QWebEnginePage>(m_profile.get()))
    {
        m_channel.registerObject(QStringLiteral("editorBridge"), &sink);
        m_page->setWebChannel(&m_channel);
        // DocumentCreation runs these two before the page's own scripts, so the bridge pieces are
        // there when the page starts up.
        addScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"), QWebEngineScript::DocumentCreation);
        addScript(TipTapScripts::bridgeShimResource(), QWebEngineScript::DocumentCreation);
        QWebEngineScript keys;
        keys.setName(QStringLiteral("keys"));
        keys.setSourceCode(TipTapScripts::keyScript());
        // DocumentReady runs once the DOM has been built, so the key script finds the page's
        // elements in place.
        keys.setInjectionPoint(QWebEngineScript::DocumentReady);
        keys.setWorldId(QWebEngineScript::MainWorld);
        keys.setRunsOnSubFrames(false);
        m_page->scripts().insert(keys);
    }

    // A page must be gone before the profile it was made with. The explicit resets fix that order,
    // and both are destroyed while the channel and the sink still exist.
    ~EditorPageHarness()
    {
        m_page.reset();
        m_profile.reset();
    }

    // Loads the page and waits for its "ready"; false after 20 s.
    bool load()
    {
        bool finished = false;
        // The success flag is ignored. A page that fails to load posts no "ready", so load() then
        // returns false through the timeout.
        QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, m_page.get(), [&finished](bool) { finished = true; });
        // The resource path starts with ":/", so putting "qrc" in front makes it a "qrc:/" URL.
        m_page->load(QUrl(QStringLiteral("qrc") + TipTapScripts::pageResource()));
        // Both conditions are needed, since "ready" travels over the channel and may come before
        // or after loadFinished.
        return waitFor([&] { return finished && sink.types().contains(QStringLiteral("ready")); }, 20000);
    }

    // Runs a script in the page and returns its result.
    QVariant run(const QString &script)
    {
        // runJavaScript answers later through a callback, so this waits up to 10 s to act like a
        // plain call. After a timeout, or when the script yields undefined, the result is an
        // invalid QVariant, which callers read as an empty string, 0 or false.
        QVariant result;
        bool done = false;
        m_page->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        waitFor([&] { return done; }, 10000);
        return result;
    }

    // The page's document as parsed JSON (null when there is none).
    QJsonValue getADF()
    {
        // The script returns JSON text. The word "null" means the editor holds no document, and an
        // empty string, as after a timeout, is mapped to Null as well.
        const QString text = run(TipTapScripts::getADF()).toString();
        if (text == QLatin1String("null") || text.isEmpty())
            return QJsonValue::Null;
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    void setADF(const QJsonValue &document)
    {
        // Anything but an object is sent as the literal null, which empties the editor. Because
        // run() waits for the script, the document is set by the time this returns.
        const QString json = document.isObject()
            ? QString::fromUtf8(QJsonDocument(document.toObject()).toJson(QJsonDocument::Compact))
            : QStringLiteral("null");
        run(TipTapScripts::setADF(json));
    }

    // Waits until a message of `type` arrives at or after index `from`.
    bool waitForMessage(const QString &type, qsizetype from = 0, int ms = 5000)
    {
        // A message that is already in the list counts, so `from` has to be taken before the
        // action that triggers the message. Taken afterwards, it could skip the very message
        // awaited.
        return waitFor([&] { return !sink.find(type, from).isEmpty(); }, ms);
    }

    // Processes events until the condition holds or `ms` have passed, and returns whether it
    // holds. The condition is called many times and may itself wait, as run() does, so it should
    // not depend on being called once.
    static bool waitFor(const std::function<bool()> &condition, int ms)
    {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(ms);
        // The single-shot timer turns inactive when it fires, which ends the loop. The condition
        // is tested before any events are processed, so one that already holds returns at once.
        while (!condition() && timeout.isActive())
            loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Tested once more, so a condition met during the last pass still counts although the time
        // is up.
        return condition();
    }

    QWebEnginePage &page() { return *m_page; }

    // Declared before m_channel and so destroyed after it: the registered object outlives the
    // channel that refers to it.
    BridgeMessageSink sink;

private:
    // The resource path serves as the script's name too. The file's text is copied into the
    // script, so the file is not needed after this returns.
    void addScript(const QString &resource, QWebEngineScript::InjectionPoint point)
    {
        QFile file(resource);
        file.open(QIODevice::ReadOnly);
        QWebEngineScript script;
        script.setName(resource);
        script.setSourceCode(QString::fromUtf8(file.readAll()));
        script.setInjectionPoint(point);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        m_page->scripts().insert(script);
    }

    QWebChannel m_channel;
    // Must stay above m_page: members are initialised in declaration order, and the page's
    // constructor takes this profile.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
};

#include <QDir>
#include <QTest>

namespace {

// Turns text into a quoted JavaScript literal. QJsonDocument holds only arrays and objects, so the
// text is wrapped in an array and the brackets are cut off: say "hi" becomes ["say \"hi\""] and
// then "say \"hi\"". Quotes, backslashes and line breaks in the text thus cannot end the literal
// early.
QString jsString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Walks any JSON depth first and appends each document it meets to `out` under the given name.
// Several documents from one file share that name, so callers need a number to tell them apart.
void collectDocuments(const QJsonValue &value, const QString &name, QList<QPair<QString, QJsonObject>> &out)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectDocuments(item, name, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Both tests are needed to tell a document from some other object with a "type" of "doc".
        // The search stops here, so a document nested in another is tested as part of the outer
        // one and not again by itself.
        if (object.value(QLatin1String("type")) == QLatin1String("doc") && object.value(QLatin1String("content")).isArray()) {
            out.append({name, object});
            return;
        }
        for (const QJsonValue &member : object)
            collectDocuments(member, name, out);
    }
}

// A file that can't be opened gives null, and one that isn't valid JSON gives an empty object.
// collectDocuments() finds nothing in either.
QJsonValue readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A named document of fixtures/editor_page_documents.json.
QJsonObject fixture(const char *name)
{
    // Parsed on first use and kept for the whole run. An unknown name gives an empty object, not
    // an error, which is why some tests check for an empty document first.
    static const QJsonObject all = readJson(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/richtext/fixtures/editor_page_documents.json")).toObject();
    return all.value(QLatin1String(name)).toObject();
}

// A document of one paragraph holding `text`.
QJsonObject textDocumentJson(const QString &text)
{
    // Tests compare this with what getADF() returns. Objects compare by their members, so the
    // order they are written in here doesn't matter, but array order does.
    const QJsonObject node{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
    const QJsonObject paragraph{{QStringLiteral("type"), QStringLiteral("paragraph")}, {QStringLiteral("content"), QJsonArray{node}}};
    return {{QStringLiteral("version"), 1}, {QStringLiteral("type"), QStringLiteral("doc")}, {QStringLiteral("content"), QJsonArray{paragraph}}};
}

} // namespace

// All tests but the fallback one share a single loaded page, and Qt Test runs them in declaration
// order. Content, the editable state and recorded messages carry over, so a test sets up the
// document it needs and looks only at messages after its own starting index. The helpers above the
// slots are no tests, as they are not private slots.
class tst_EditorPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EditorPageHarness> m_page;

    // Inserts at the current selection through the browser's own editing command, so the editor
    // sees an edit as from a user and not a call of its API. The whole text goes in as one step,
    // without key events for the single characters.
    void type(const QString &text)
    {
        m_page->run(QStringLiteral("(function(){ var pm = document.querySelector('.ProseMirror'); pm.focus();"
                                   " return document.execCommand('insertText', false, %1); })()")
                        .arg(jsString(text)));
    }

    // Sends a made-up keydown to the editor. The browser performs no default action for such an
    // event, so whatever follows comes from the page's handlers. It bubbles, so listeners further
    // up see it, and it can be cancelled like a real key. Only Enter carries its legacy keyCode,
    // 13; other keys send 0.
    void key(const QString &name, bool ctrl = false)
    {
        m_page->run(QStringLiteral("document.querySelector('.ProseMirror').dispatchEvent(new KeyboardEvent('keydown',"
                                   " { key: %1, ctrlKey: %2, keyCode: %3, bubbles: true, cancelable: true }))")
                        .arg(jsString(name), ctrl ? QStringLiteral("true") : QStringLiteral("false"),
                             QString::number(name == QLatin1String("Enter") ? 13 : 0)));
    }

    // Editing is switched on each time because a failed check leaves a test at once:
    // notEditableIgnoresTyping() could otherwise leave the shared page read-only for the tests
    // after it.
    void emptyEditor()
    {
        m_page->setADF(QJsonValue::Null);
        m_page->run(QStringLiteral("window.editorAPI.setEditable(true)"));
    }

private slots:
    void initTestCase()
    {
        m_page = std::make_unique<EditorPageHarness>();
        // When this fails, Qt Test runs none of the test functions, so they can rely on a page
        // that has loaded.
        QVERIFY2(m_page->load(), "the editor page did not report ready");
    }

    void cleanupTestCase() { m_page.reset(); }

    void readyAfterTheAPIExists()
    {
        // "ready" is posted once, and by then every function is there.
        QCOMPARE(m_page->sink.types().count(QStringLiteral("ready")), 1);
        // The types are joined into one string, so a failure shows by position which function is
        // missing.
        const QString kinds = m_page->run(QStringLiteral(
            "['getADF','setADF','setEditable','commitMention','provideMentionResults']"
            ".map(function(f){ return typeof window.editorAPI[f]; }).join(',')")).toString();
        QCOMPARE(kinds, QStringLiteral("function,function,function,function,function"));
    }

    // Makes one row for every document found in the sample files and the sandbox issues. Files are
    // read in name order, which keeps the row numbers stable while the files stay the same.
    void roundTripsEverySampleDocument_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QList<QPair<QString, QJsonObject>> documents;
        const QDir samples(QStringLiteral(TAVOLIN_SAMPLES_DIR));
        for (const QString &name : samples.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            collectDocuments(readJson(samples.filePath(name)), name, documents);
        collectDocuments(readJson(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/../tools/sandbox/data/issues.json")),
                         QStringLiteral("sandbox"), documents);
        // The samples may be absent from a checkout. The test is then skipped, as a data function
        // without rows would test nothing.
        if (documents.isEmpty())
            QSKIP("no sample documents found");
        int index = 0;
        // The index runs on across all files, so row names stay unique even where one file holds
        // several documents.
        for (const auto &[name, document] : documents)
            QTest::addRow("%s #%d", qPrintable(name), index++) << document;
    }

    void roundTripsEverySampleDocument()
    {
        // No edit happens between setting and reading, so the result must equal the input in every
        // member, including those the editor has no use for.
        QFETCH(QJsonObject, document);
        m_page->setADF(document);
        const QJsonValue back = m_page->getADF();
        // Both documents are printed in full before the comparison fails, so the difference can be
        // found from the log alone.
        if (back != QJsonValue(document)) {
            qWarning().noquote() << "set:" << QJsonDocument(document).toJson(QJsonDocument::Compact);
            qWarning().noquote() << "got:" << QJsonDocument(back.toObject()).toJson(QJsonDocument::Compact);
        }
        QCOMPARE(back, QJsonValue(document));
    }

    void roundTripsWhatTheEditorDoesNotModel_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::newRow("marks out of the editor's order, empty marks, neighbours with equal marks")
            << fixture("marksOrder");
        QTest::newRow("unknown nodes and marks, block marks, odd attributes")
            << fixture("unknownNodes");
        QTest::newRow("empty document") << fixture("emptyDocument");
        QTest::newRow("table as the current editor writes it: local ids, spans, float widths")
            << fixture("currentEditorTable");
    }

    void roundTripsWhatTheEditorDoesNotModel()
    {
        QFETCH(QJsonObject, document);
        // Catches a misspelt or missing fixture, which would come back as an empty object and test
        // nothing useful.
        QVERIFY(!document.isEmpty());
        m_page->setADF(document);
        QCOMPARE(m_page->getADF(), QJsonValue(document));
    }

    // Covers two ways to be empty: never filled, and filled and then cleared by hand. The second
    // must also read as null and not as a document with one empty paragraph.
    void emptyEditorHasNoDocument()
    {
        emptyEditor();
        QCOMPARE(m_page->getADF(), QJsonValue(QJsonValue::Null));
        type(QStringLiteral("gone"));
        m_page->run(QStringLiteral("document.execCommand('selectAll'); document.execCommand('delete')"));
        QCOMPARE(m_page->getADF(), QJsonValue(QJsonValue::Null));
    }

    void typingReportsContentChanged()
    {
        emptyEditor();
        const qsizetype from = m_page->sink.messages.size();
        type(QStringLiteral("Hello"));
        QVERIFY(m_page->waitForMessage(QStringLiteral("contentChanged"), from));
        const QJsonObject expected = textDocumentJson(QStringLiteral("Hello"));
        QCOMPARE(m_page->getADF(), QJsonValue(expected));
    }

    // Loading a document from the host must not look like a change by the user, so no
    // "contentChanged" may follow setADF().
    void settingADocumentIsNotAnEdit()
    {
        const qsizetype from = m_page->sink.messages.size();
        m_page->setADF(fixture("plainX"));
        // A script that does nothing, but running it processes events for one more round trip to
        // the page, which gives a message posted by setADF() the chance to arrive before its
        // absence is checked.
        m_page->run(QStringLiteral("0"));
        QVERIFY(m_page->sink.find(QStringLiteral("contentChanged"), from).isEmpty());
    }

    void notEditableIgnoresTyping()
    {
        emptyEditor();
        m_page->run(QStringLiteral("window.editorAPI.setEditable(false)"));
        type(QStringLiteral("nope"));
        QCOMPARE(m_page->getADF(), QJsonValue(QJsonValue::Null));
        m_page->run(QStringLiteral("window.editorAPI.setEditable(true)"));
    }

    // Follows one mention through the bridge: typing "@al" asks for results, the host provides
    // them, the page reports the list and its selection, an arrow key moves the selection, and a
    // commit inserts the person and ends the suggestion. Each step waits for the message of the
    // step before, as the page acts on its current state.
    void mentionFlow()
    {
        emptyEditor();
        type(QStringLiteral("Hi "));
        qsizetype from = m_page->sink.messages.size();
        type(QStringLiteral("@al"));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSearch"), from));
        QCOMPARE(m_page->sink.find(QStringLiteral("mentionSearch"), from).value(QLatin1String("payload")).toObject(),
                 fixture("mentionQuery"));

        // Results for a query no longer being typed are dropped.
        from = m_page->sink.messages.size();
        // The text typed is "@al", so an answer labelled "a" is out of date and must not open a
        // list.
        m_page->run(TipTapScripts::provideMentionResults(
            QJsonArray{QJsonObject{{QStringLiteral("accountId"), QStringLiteral("old")}, {QStringLiteral("displayName"), QStringLiteral("Old")}}},
            QStringLiteral("a")));
        m_page->run(QStringLiteral("0"));
        QVERIFY(m_page->sink.find(QStringLiteral("mentionSuggest"), from).isEmpty());

        // Only the first entry has an avatar, so the check below also shows that "avatarUrl" is
        // not sent back with the items.
        const QJsonArray results{
            QJsonObject{{QStringLiteral("accountId"), QStringLiteral("a-1")}, {QStringLiteral("displayName"), QStringLiteral("Alice Ames")},
                        {QStringLiteral("avatarUrl"), QStringLiteral("https://avatars.test/a.png")}},
            QJsonObject{{QStringLiteral("accountId"), QStringLiteral("a-2")}, {QStringLiteral("displayName"), QStringLiteral("Alan Ash")}},
        };
        m_page->run(TipTapScripts::provideMentionResults(results, QStringLiteral("al")));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSuggest"), from));
        const QJsonObject suggest = m_page->sink.find(QStringLiteral("mentionSuggest"), from).value(QLatin1String("payload")).toObject();
        QCOMPARE(suggest.value(QLatin1String("items")).toArray(),
                 (QJsonArray{QJsonObject{{QStringLiteral("accountId"), QStringLiteral("a-1")}, {QStringLiteral("displayName"), QStringLiteral("Alice Ames")}},
                             QJsonObject{{QStringLiteral("accountId"), QStringLiteral("a-2")}, {QStringLiteral("displayName"), QStringLiteral("Alan Ash")}}}));
        // A new list starts with its first entry selected; the arrow key below moves on from
        // there.
        QCOMPARE(suggest.value(QLatin1String("selectedIndex")), QJsonValue(0));
        const QJsonObject rect = suggest.value(QLatin1String("rect")).toObject();
        // The member's name is the failure message, so the log says which of the three is missing
        // or not a number.
        for (const char *member : {"x", "y", "height"})
            QVERIFY2(rect.value(QLatin1String(member)).isDouble(), member);
        QVERIFY(rect.value(QLatin1String("height")).toDouble() > 0);

        from = m_page->sink.messages.size();
        key(QStringLiteral("ArrowDown"));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionUpdateSelection"), from));
        QCOMPARE(m_page->sink.find(QStringLiteral("mentionUpdateSelection"), from).value(QLatin1String("payload")).toObject(),
                 fixture("selectionOne"));

        from = m_page->sink.messages.size();
        // Indexes count from 0, so 1 is the second entry, Alan Ash. The inserted mention replaces
        // the typed "@al", and the whole document is compared with the fixture.
        m_page->run(TipTapScripts::commitMention(1));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSuggestEnd"), from));
        const QJsonObject expected = fixture("mentionInserted");
        QCOMPARE(m_page->getADF(), QJsonValue(expected));
    }

    // Escape is pressed only after "mentionSuggest" has arrived, so there is an open list to
    // dismiss.
    void escapeEndsTheSuggestion()
    {
        emptyEditor();
        qsizetype from = m_page->sink.messages.size();
        type(QStringLiteral("@bo"));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSearch"), from));
        m_page->run(TipTapScripts::provideMentionResults(
            QJsonArray{QJsonObject{{QStringLiteral("accountId"), QStringLiteral("b")}, {QStringLiteral("displayName"), QStringLiteral("Bo")}}},
            QStringLiteral("bo")));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSuggest"), from));
        from = m_page->sink.messages.size();
        key(QStringLiteral("Escape"));
        QVERIFY(m_page->waitForMessage(QStringLiteral("mentionSuggestEnd"), from));
        // Typing on does not bring the dismissed suggestion back.
        from = m_page->sink.messages.size();
        // The text is now "@bob", which would be a new query had the suggestion not been
        // dismissed.
        type(QStringLiteral("b"));
        m_page->run(QStringLiteral("0"));
        QVERIFY(m_page->sink.find(QStringLiteral("mentionSearch"), from).isEmpty());
    }

    void controlEnterSubmits()
    {
        emptyEditor();
        type(QStringLiteral("Text"));
        const qsizetype from = m_page->sink.messages.size();
        key(QStringLiteral("Enter"), true);
        QVERIFY(m_page->waitForMessage(QStringLiteral("submit"), from));
        // The key only submits: no line break is added.
        const QJsonObject expected = textDocumentJson(QStringLiteral("Text"));
        QCOMPARE(m_page->getADF(), QJsonValue(expected));
    }

    // Web and mail links are drawn as links; links that never open are the
    // text they hold, and every link is written back as it came.
    void onlyWebAndMailLinksAreDrawnAsLinks()
    {
        QJsonArray content;
        // The first two may be drawn as links; the other four use schemes that must not be. The
        // position in this list gives the text, "link0 " to "link5 ", by which the checks below
        // tell them apart.
        const QStringList hrefs{QStringLiteral("https://example.com/x"), QStringLiteral("mailto:a@b.invalid?body=hi"),
                                QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
                                QStringLiteral("data:text/html,x"), QStringLiteral("tavolin://callback")};
        for (qsizetype i = 0; i < hrefs.size(); ++i) {
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                       {QStringLiteral("text"), QStringLiteral("link%1 ").arg(i)},
                                       {QStringLiteral("marks"),
                                        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("link")},
                                                               {QStringLiteral("attrs"),
                                                                QJsonObject{{QStringLiteral("href"), hrefs.at(i)}}}}}}});
        }
        const QJsonObject document{{QStringLiteral("version"), 1},
                                   {QStringLiteral("type"), QStringLiteral("doc")},
                                   {QStringLiteral("content"),
                                    QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("paragraph")},
                                                           {QStringLiteral("content"), content}}}}};
        m_page->setADF(document);
        QCOMPARE(m_page->run(QStringLiteral("Array.from(document.querySelectorAll('#editor a')).map("
                                            "function(a) { return a.textContent + '=' + a.getAttribute('href'); }).join('|')"))
                     .toString(),
                 QStringLiteral("link0 =https://example.com/x|link1 =mailto:a@b.invalid?body=hi"));
        // The others look like the text around them.
        QCOMPARE(m_page->run(QStringLiteral("Array.from(document.querySelectorAll('#editor span.adf-inert-link')).map("
                                            "function(s) { return s.textContent; }).join('|')"))
                     .toString(),
                 QStringLiteral("link2 |link3 |link4 |link5 "));
        // Compares computed colours, so it holds whatever colours the page uses and still fails if
        // an inert link gets a colour of its own.
        QCOMPARE(m_page->run(QStringLiteral("getComputedStyle(document.querySelector('#editor span.adf-inert-link')).color"
                                            " === getComputedStyle(document.querySelector('#editor p')).color"))
                     .toBool(),
                 true);
        // The inert links' addresses don't show in the page but must still be in the document that
        // is read back.
        QCOMPARE(m_page->getADF(), QJsonValue(document));
    }

    void hostileDocumentsRunNoScript()
    {
        const QJsonObject hostile = fixture("hostile");
        m_page->setADF(hostile);
        QTest::qWait(200); // a script the document carried would have run by now
        QCOMPARE(m_page->run(QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
        // No element from the document: no script, frame or image, and no
        // attribute that loads or runs anything.
        QCOMPARE(m_page->run(QStringLiteral(
                     "Array.from(document.querySelectorAll('#editor *')).filter(function(e) {"
                     " return /^(SCRIPT|IFRAME|B|OBJECT|EMBED)$/.test(e.tagName)"
                     " || (e.tagName === 'IMG' && !e.classList.contains('ProseMirror-separator'))"
                     " || Array.from(e.attributes).some(function(a) { return /^on|^src/i.test(a.name); });"
                     " }).map(function(e) { return e.outerHTML; }).join(' ')")).toString(),
                 QString());
        // Nothing may remain that could be followed, or, in the next check, a style that fetches
        // an address.
        QCOMPARE(m_page->run(QStringLiteral("document.querySelectorAll('#editor a[href]').length")).toInt(), 0);
        QCOMPARE(m_page->run(QStringLiteral("document.querySelectorAll('#editor [style*=\"url\"]').length")).toInt(), 0);
        // The script link is drawn as the text it holds, not as a link;
        // clicking it follows nothing either.
        QCOMPARE(m_page->run(QStringLiteral("document.querySelectorAll('#editor a').length")).toInt(), 0);
        m_page->run(QStringLiteral("Array.from(document.querySelectorAll('#editor span')).find("
                                   "function(e) { return e.textContent === 'click'; }).click()"));
        QTest::qWait(100); // a script the link led to would have run by now
        QCOMPARE(m_page->run(QStringLiteral("typeof window.__pwned")).toString(), QStringLiteral("undefined"));
        // Read back last, after the click: what is not drawn must still be in the document, and
        // neither showing nor clicking it may have changed it.
        QCOMPARE(m_page->getADF(), QJsonValue(hostile));
    }

    // The host's colours reach the page's text, links and placeholder;
    // anything but a plain colour text, or a role the page does not know,
    // is left out.
    void hostColoursDrawThePage()
    {
        emptyEditor();
        m_page->run(QStringLiteral("window.editorAPI.setPlaceholder('Write here')"));
        // Three entries are valid and two are not: "code" has a value that is no plain colour, and
        // "background" is a role the page doesn't know. All go in one call, so the bad ones must
        // not keep the good ones from being applied.
        const QJsonObject colours{{QStringLiteral("text"), TipTapScripts::cssColor(QColor(0xe6, 0xe7, 0xea))},
                                  {QStringLiteral("placeholder"), QStringLiteral("#7d818a")},
                                  {QStringLiteral("link"), TipTapScripts::cssColor(QColor(0x57, 0x9d, 0xff, 0x80))},
                                  {QStringLiteral("code"), QStringLiteral("url(https://example.com/x)")},
                                  {QStringLiteral("background"), QStringLiteral("#ff0000")}};
        m_page->run(TipTapScripts::setColors(colours));
        // Reads one computed style. The selector and pseudo-element are quoted, but the property
        // goes in as a bare member name, so it must be a valid JavaScript identifier. Without a
        // pseudo-element, null is passed and the element itself is read.
        const auto computed = [&](const QString &selector, const QString &property, const QString &pseudo = QString()) {
            return m_page->run(QStringLiteral("getComputedStyle(document.querySelector(%1), %2).%3")
                                   .arg(jsString(selector), pseudo.isEmpty() ? QStringLiteral("null") : jsString(pseudo), property))
                .toString();
        };
        // The browser reports colours in decimal: e6, e7 and ea are 230, 231 and 234.
        QCOMPARE(computed(QStringLiteral(".ProseMirror"), QStringLiteral("color")), QStringLiteral("rgb(230, 231, 234)"));
        // The placeholder is drawn by ::before on the empty paragraph, so this needs the empty
        // editor and the placeholder text set above.
        QCOMPARE(computed(QStringLiteral(".ProseMirror > .is-empty"), QStringLiteral("color"), QStringLiteral("::before")),
                 QStringLiteral("rgb(125, 129, 138)"));
        // A custom property reads back as the text it was set to. The alpha of 0x80 is 128 of 255,
        // written as 0.502.
        QCOMPARE(m_page->run(QStringLiteral("document.documentElement.style.getPropertyValue('--link')")).toString(),
                 QStringLiteral("rgba(87, 157, 255, 0.502)"));
        QCOMPARE(m_page->run(QStringLiteral("document.documentElement.style.getPropertyValue('--code')")).toString(), QString());
        // Looks for the value and not a property name, so it holds under whatever name the unknown
        // role might have been stored.
        QCOMPARE(m_page->run(QStringLiteral("document.documentElement.style.cssText.indexOf('ff0000')")).toInt(), -1);
        // The page is shared, so the placeholder is cleared again for later tests.
        m_page->run(QStringLiteral("window.editorAPI.setPlaceholder('')"));
    }

    // An ordered list shows the numbers from its "order" on, and keeps the
    // order when it is read back after an edit inside it.
    void orderedListsKeepTheirStart()
    {
        // A list item holds paragraphs, not a document, so the single paragraph is taken out of
        // the one textDocumentJson() builds.
        const QJsonObject item{{QStringLiteral("type"), QStringLiteral("listItem")},
                               {QStringLiteral("content"), QJsonArray{textDocumentJson(QStringLiteral("step")).value(QStringLiteral("content")).toArray().first()}}};
        // With an order of 3 and three items, the list is numbered 3, 4 and 5.
        const QJsonObject list{{QStringLiteral("type"), QStringLiteral("orderedList")},
                               {QStringLiteral("attrs"), QJsonObject{{QStringLiteral("order"), 3}}},
                               {QStringLiteral("content"), QJsonArray{item, item, item}}};
        QJsonObject document{{QStringLiteral("version"), 1}, {QStringLiteral("type"), QStringLiteral("doc")},
                             {QStringLiteral("content"), QJsonArray{list}}};
        m_page->setADF(document);
        m_page->run(QStringLiteral("window.editorAPI.setEditable(true)"));
        QCOMPARE(m_page->run(QStringLiteral("document.querySelector('#editor ol').start")).toInt(), 3);
        // An edit at the end of the first item.
        m_page->run(QStringLiteral("(function(){ var p = document.querySelector('#editor li p'); var r = document.createRange();"
                                   " r.selectNodeContents(p); r.collapse(false); var s = window.getSelection();"
                                   " s.removeAllRanges(); s.addRange(r); document.querySelector('.ProseMirror').focus(); })()"));
        // The caret is at the end of the first item, so "step" becomes "step one". The other two
        // items keep "step", which makes the check below prove that the edit went in.
        type(QStringLiteral(" one"));
        const QJsonObject back = m_page->getADF().toObject();
        const QJsonObject backList = back.value(QStringLiteral("content")).toArray().first().toObject();
        QCOMPARE(backList.value(QStringLiteral("attrs")).toObject().value(QStringLiteral("order")), QJsonValue(3));
        QVERIFY(QJsonDocument(backList).toJson().contains("step one"));
    }

    // Typing in a cell changes that cell's text alone: the table's, the rows'
    // and the cells' attributes, spans and widths read back as they were set,
    // and rows of unequal length stay as the site wrote them.
    void anEditInACellKeepsTheTable_data()
    {
        // `cellText` must be the whole text of a single text node, and must occur only once as a
        // JSON string in the document. The caret is placed by looking for that node, and the
        // expected result is made by replacing every occurrence.
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QString>("cellText");
        QTest::newRow("spans, widths, a background, local ids") << fixture("currentEditorTable") << QStringLiteral("x");
        QTest::newRow("rows of unequal length, spans past the last cell") << fixture("unevenTable") << QStringLiteral("b1");
    }

    void anEditInACellKeepsTheTable()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QString, cellText);
        QVERIFY(!document.isEmpty());
        m_page->setADF(document);
        m_page->run(QStringLiteral("window.editorAPI.setEditable(true)"));
        // Walks the editor's text nodes to the first that equals the cell's text and puts the
        // caret at its end, so the typed text extends that node.
        m_page->run(QStringLiteral("(function(){ var walk = document.createTreeWalker(document.getElementById('editor'), NodeFilter.SHOW_TEXT);"
                                   " var node; while ((node = walk.nextNode()) && node.data !== %1) {}"
                                   " var r = document.createRange(); r.setStart(node, node.data.length); r.collapse(true);"
                                   " var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"
                                   " document.querySelector('.ProseMirror').focus(); })()")
                        .arg(jsString(cellText)));
        type(QStringLiteral("yz"));
        // The array ["x"] loses its first and last character and leaves "x" with its quotes.
        // Including the quotes means only complete strings match, so an x inside a longer text is
        // not replaced.
        const QByteArray quoted = QJsonDocument(QJsonArray{cellText}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        const QByteArray edited = QJsonDocument(QJsonArray{cellText + QStringLiteral("yz")}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        // For "x" the text becomes "xyz", for "b1" it becomes "b1yz"; all other bytes stay as they
        // were, so any further change to the table fails the comparison.
        const QByteArray expected = QJsonDocument(document).toJson(QJsonDocument::Compact).replace(quoted, edited);
        // Compared as text, which works because both sides are written by QJsonDocument in the
        // same compact form with sorted members.
        QCOMPARE(QJsonDocument(m_page->getADF().toObject()).toJson(QJsonDocument::Compact), expected);
    }

    void fallbackPageReportsReadyAndNoDocument()
    {
        // The plain page shown when the bundled one is missing.
        EditorPageHarness fallback;
        // Set as HTML instead of being loaded from the resource, but with the same channel and
        // scripts as the bundled page, so "ready" arrives the same way. The markup in the
        // placeholder must come back as plain text, which shows that it was escaped.
        fallback.page().setHtml(TipTapCoordinator::fallbackPage(QStringLiteral("Add a comment <b>now</b>")));
        QVERIFY(fallback.waitForMessage(QStringLiteral("ready"), 0, 20000));
        QCOMPARE(fallback.run(QStringLiteral("document.getElementById('editor').getAttribute('placeholder')")).toString(),
                 QStringLiteral("Add a comment <b>now</b>"));
        // Runs the script directly, since the harness's getADF() would turn an empty result and
        // the word "null" into the same value.
        QCOMPARE(fallback.run(TipTapScripts::getADF()).toString(), QStringLiteral("null"));
        // It has no mention functions: calling one throws, which the guard turns into an error result.
        const QVariant result = fallback.run(TipTapCoordinator::guardedScript(TipTapScripts::commitMention(0)));
        QVERIFY(!TipTapScripts::scriptError(result).isNull());
        // The same guard around a function that does exist must give no error, which shows that
        // the error above comes from the missing function and not from the guard.
        QVERIFY(TipTapScripts::scriptError(fallback.run(TipTapCoordinator::guardedScript(TipTapScripts::getADF()))).isNull());
    }

    void pageLoadsNothingRemote()
    {
        // The content security policy stops a remote load even from script.
        const QString outcome = m_page->run(QStringLiteral(
            "(function(){ var s = document.createElement('script'); s.src = 'https://evil.test/x.js';"
            " var blocked = false; document.addEventListener('securitypolicyviolation', function(){ blocked = true; });"
            " document.head.appendChild(s); return 'added'; })()")).toString();
        QCOMPARE(outcome, QStringLiteral("added"));
        QVERIFY(EditorPageHarness::waitFor([&] {
            return m_page->run(QStringLiteral("performance.getEntriesByName('https://evil.test/x.js').length")).toInt() == 0;
        }, 500));
        // Reads the policy from the page itself. With default-src 'none', any kind of load that no
        // other directive allows is refused.
        const QString csp = m_page->run(QStringLiteral(
            "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content")).toString();
        QVERIFY(csp.contains(QLatin1String("default-src 'none'")));
    }
};

// The include below brings in the moc output, which is needed because the Q_OBJECT classes are
// defined in this source file and not in a header.
TAVOLIN_WEBENGINE_TEST_MAIN(tst_EditorPage)
#include "tst_EditorPage.moc"
