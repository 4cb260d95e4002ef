// The editor bridge against a fake page: states, held and skipped documents,
// the scripts it sends, messages, mention search and panel, and the editor
// view's hooks that keep the bound document in step.
#include "model/JsonCodec.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"
#include "richtext/TipTapScripts.h"
#include "support/FakeUserService.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

ADFDocument textDocument(const QString &text)
{
    return ADFDocument::fromPlainText(text);
}

QString json(const ADFDocument &document)
{
    return QString::fromUtf8(encodeJson(document));
}

// The page: records every script and answers it through `answer`.
struct FakePage
{
    explicit FakePage(TipTapCoordinator &coordinator)
        : coordinator(coordinator)
    {
        coordinator.setWebView(&view);
        QObject::connect(&coordinator, &TipTapCoordinator::evaluateScript, &view,
                         [this](int id, const QString &script, bool wantsResult) {
                             scripts.append(script);
                             waits.append(wantsResult);
                             if (holdAnswers) {
                                 held.append({id, script});
                                 return;
                             }
                             this->coordinator.scriptFinished(id, answer ? answer(script) : QVariant());
                         });
    }

    void post(const QJsonObject &message) { coordinator.didReceiveScriptMessage(QStringLiteral("editorBridge"), message); }
    void post(const char *type, const QJsonObject &payload = {})
    {
        QJsonObject message{{QStringLiteral("type"), QString::fromLatin1(type)}};
        if (!payload.isEmpty())
            message.insert(QStringLiteral("payload"), payload);
        post(message);
    }
    // The page holds `document` (none for null): what getADF answers.
    void holds(const std::optional<ADFDocument> &document)
    {
        const QString text = document ? json(*document) : QStringLiteral("null");
        answer = [text](const QString &script) -> QVariant {
            return script == TipTapScripts::getADF() ? QVariant(text) : QVariant();
        };
    }
    QStringList scriptsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &s : scripts)
            if (s.startsWith(prefix))
                out.append(s);
        return out;
    }

    TipTapCoordinator &coordinator;
    QObject view;
    QStringList scripts;
    QList<bool> waits;
    std::function<QVariant(const QString &)> answer;
    bool holdAnswers = false;
    QList<QPair<int, QString>> held;
};

JiraUser user(int n, std::optional<JiraUser::AvatarUrls> avatars = std::nullopt)
{
    JiraUser u;
    u.accountId = QStringLiteral("id-%1").arg(n);
    u.displayName = QStringLiteral("User %1").arg(n);
    u.avatarUrls = avatars;
    return u;
}

QJsonObject suggestPayload(int count, QJsonObject rect = {{QStringLiteral("x"), 10}, {QStringLiteral("y"), 100}, {QStringLiteral("height"), 20}})
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{QStringLiteral("accountId"), QStringLiteral("a%1").arg(i)},
                                 {QStringLiteral("displayName"), QStringLiteral("Name %1").arg(i)}});
    QJsonObject payload{{QStringLiteral("items"), items}, {QStringLiteral("selectedIndex"), 0}};
    if (!rect.isEmpty())
        payload.insert(QStringLiteral("rect"), rect);
    return payload;
}

} // namespace

class tst_TipTapCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void exactScripts()
    {
        QCOMPARE(TipTapScripts::getADF(), QStringLiteral("JSON.stringify(window.editorAPI.getADF())"));
        QCOMPARE(TipTapScripts::setADF(QStringLiteral("null")),
                 QStringLiteral("window.editorAPI.setADF(null);\nvar __c = document.getElementById('editor-container'); if (__c) __c.scrollTop = 0;"));
        QCOMPARE(TipTapScripts::setEditable(false), QStringLiteral("window.editorAPI.setEditable(false)"));
        QCOMPARE(TipTapScripts::commitMention(2), QStringLiteral("window.editorAPI.commitMention(2)"));
        // The query goes in as JSON text: quotes and script end tags stay inert.
        QCOMPARE(TipTapScripts::provideMentionResults({}, QStringLiteral("a\"b</script>")),
                 QStringLiteral("window.editorAPI.provideMentionResults([], \"a\\\"b</script>\")"));
        // The placeholder too; the plain page without setPlaceholder is left alone.
        QCOMPARE(TipTapScripts::setPlaceholder(QStringLiteral("Say \"hi\"")),
                 QStringLiteral("window.editorAPI.setPlaceholder && window.editorAPI.setPlaceholder(\"Say \\\"hi\\\"\")"));
    }

    void bindingTakesAndGivesADFJson()
    {
        ADFDocumentBinding binding;
        QSignalSpy changed(&binding, &ADFDocumentBinding::documentChanged);
        const ADFDocument document = textDocument(QStringLiteral("json"));
        binding.setJson(encodeJsonValue(document).toVariant());
        QCOMPARE(binding.document(), std::optional(document));
        QCOMPARE(binding.json(), encodeJsonValue(document).toVariant());
        binding.setJson(encodeJsonValue(document).toVariant());
        QCOMPARE(changed.count(), 1);
        binding.setJson(QVariantMap{{QStringLiteral("type"), QStringLiteral("doc")}}); // no version, no content
        QCOMPARE(binding.document(), std::optional(document));
        binding.setJson(QVariant());
        QCOMPARE(binding.document(), std::nullopt);
        QVERIFY(!binding.json().isValid());
    }

    void invalidMessagesChangeNothing_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::newRow("string") << QJsonValue(QStringLiteral("ready"));
        QTest::newRow("empty object") << QJsonValue(QJsonObject{});
        QTest::newRow("no type") << QJsonValue(QJsonObject{{QStringLiteral("payload"), 1}});
        QTest::newRow("numeric type") << QJsonValue(QJsonObject{{QStringLiteral("type"), 3}});
        QTest::newRow("unknown type") << QJsonValue(QJsonObject{{QStringLiteral("type"), QStringLiteral("Ready")}});
    }

    void invalidMessagesChangeNothing()
    {
        QFETCH(QJsonValue, body);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        int readies = 0;
        coordinator.onReady = [&] { ++readies; };
        coordinator.didReceiveScriptMessage(QStringLiteral("editorBridge"), body);
        coordinator.didReceiveScriptMessage(QStringLiteral("other"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
        QVERIFY(!coordinator.isReady());
        QCOMPARE(readies, 0);
        QVERIFY(page.scripts.isEmpty());
    }

    // The four states: a document is held or sent; edits are ignored or acted on.
    void bridgeStates_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("editsActedOn");
        QTest::newRow("loading") << false << false << false << false;
        QTest::newRow("ready, load running") << true << false << true << false;
        QTest::newRow("loaded, page not ready") << false << true << false << true;
        QTest::newRow("live") << true << true << true << true;
    }

    void bridgeStates()
    {
        QFETCH(bool, ready);
        QFETCH(bool, loaded);
        QFETCH(bool, sent);
        QFETCH(bool, editsActedOn);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        int edits = 0;
        int submits = 0;
        coordinator.onContentChanged = [&] { ++edits; };
        coordinator.onSubmit = [&] { ++submits; };
        if (ready)
            page.post("ready");
        if (loaded)
            coordinator.loadFinished(true, {});
        page.scripts.clear();

        const ADFDocument document = textDocument(QStringLiteral("state"));
        coordinator.setADFContent(document);
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setADF(")).size(), sent ? 1 : 0);
        QCOMPARE(coordinator.hasPendingContent(), !sent);
        page.post("contentChanged");
        page.post("submit");
        QCOMPARE(edits, editsActedOn ? 1 : 0);
        QCOMPARE(submits, editsActedOn ? 1 : 0);
    }

    void heldDocumentIsSentOnceAtTheEndOfTheLoad()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        for (const char *text : {"one", "two", "three"})
            coordinator.setADFContent(textDocument(QString::fromLatin1(text)));
        page.post("ready");
        coordinator.loadFinished(true, {});
        QCOMPARE(page.scripts, QStringList{TipTapScripts::setADF(json(textDocument(QStringLiteral("three"))))});
        QVERIFY(coordinator.navigationComplete());
        QVERIFY(!coordinator.hasPendingContent());
        // A second finished load (none is expected) sends the empty pending
        // document without a test, as the first did.
        QCOMPARE(coordinator.currentContent(), std::optional(textDocument(QStringLiteral("three"))));
    }

    void absentDocumentReplacesAHeldOne()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        coordinator.setADFContent(textDocument(QStringLiteral("x")));
        coordinator.setADFContent(std::nullopt);
        page.post("ready");
        coordinator.loadFinished(true, {});
        QCOMPARE(page.scripts, QStringList{TipTapScripts::setADF(QStringLiteral("null"))});
    }

    void readyAfterTheLoadStillGetsTheHeldDocument()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        ADFDocumentBinding binding;
        binding.setDocument(textDocument(QStringLiteral("late")));
        coordinator.setContent(&binding);
        coordinator.setEditable(false);
        coordinator.attach();
        coordinator.loadFinished(true, {});
        QVERIFY(page.scripts.isEmpty());
        page.post("ready");
        page.scripts.removeAll(TipTapScripts::setPlaceholder(QString())); // its own test covers it
        QCOMPARE(page.scripts, (QStringList{TipTapScripts::setADF(json(textDocument(QStringLiteral("late")))),
                                            TipTapScripts::reportShown(1), TipTapScripts::setEditable(false)}));
        page.post("ready");
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setADF(")).size(), 1);
    }

    void equalDocumentsAreNotSentAgain()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        page.post("ready");
        coordinator.loadFinished(true, {}); // sends "null"
        page.scripts.clear();
        page.waits.clear();
        coordinator.setADFContent(std::nullopt);
        QVERIFY(page.scripts.isEmpty());
        page.holdAnswers = true; // the page has not answered yet
        coordinator.setADFContent(textDocument(QStringLiteral("a")));
        coordinator.setADFContent(textDocument(QStringLiteral("a")));
        QCOMPARE(page.scripts.size(), 1);
        QCOMPARE(page.waits, QList<bool>{true});
        coordinator.setADFContent(textDocument(QStringLiteral("b")));
        QCOMPARE(page.scripts.size(), 2);
    }

    void withoutAWebViewNothingIsHeldOrSent()
    {
        TipTapCoordinator coordinator;
        coordinator.didReceiveScriptMessage(QStringLiteral("editorBridge"), QJsonObject{{QStringLiteral("type"), QStringLiteral("ready")}});
        QSignalSpy scripts(&coordinator, &TipTapCoordinator::evaluateScript);
        coordinator.setADFContent(textDocument(QStringLiteral("x")));
        QVERIFY(!coordinator.hasPendingContent());
        bool failed = false;
        coordinator.getADFContent([&](TipTapCoordinator::Read read) { failed = read.outcome == TipTapCoordinator::Read::Outcome::Failed; });
        QVERIFY(failed);
        QCOMPARE(scripts.count(), 0);
    }

    void readingTheDocument_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("outcome");
        using Outcome = TipTapCoordinator::Read::Outcome;
        QTest::newRow("document") << QVariant(json(textDocument(QStringLiteral("x")))) << int(Outcome::Document);
        QTest::newRow("null") << QVariant(QStringLiteral("null")) << int(Outcome::NoDocument);
        QTest::newRow("no result") << QVariant() << int(Outcome::Failed);
        QTest::newRow("script error") << QVariant(QVariantMap{{QStringLiteral("__scriptError"), QStringLiteral("boom")}})
                                      << int(Outcome::Failed);
        QTest::newRow("not a document") << QVariant(QStringLiteral("{\"type\":\"doc\"}")) << int(Outcome::Failed);
    }

    void readingTheDocument()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, outcome);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        page.answer = [answer](const QString &) { return answer; };
        std::optional<TipTapCoordinator::Read> read;
        coordinator.getADFContent([&](TipTapCoordinator::Read r) { read = r; });
        QVERIFY(read);
        QCOMPARE(int(read->outcome), outcome);
        QCOMPARE(page.scripts, QStringList{TipTapScripts::getADF()});
    }

    // The editor view's hooks: what an edit or a submit does to the binding.
    void editsAndSubmitsKeepTheBindingInStep()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        ADFDocumentBinding binding;
        const ADFDocument original = textDocument(QStringLiteral("original"));
        binding.setDocument(original);
        coordinator.setContent(&binding);
        coordinator.attach();
        page.post("ready");
        coordinator.loadFinished(true, {});
        QCOMPARE(coordinator.currentContent(), std::optional(original));
        QSignalSpy edited(&coordinator, &TipTapCoordinator::contentEdited);
        QSignalSpy submitted(&coordinator, &TipTapCoordinator::submitted);
        QSignalSpy bindingChanged(&binding, &ADFDocumentBinding::documentChanged);

        // An edit that leaves the document as bound writes nothing.
        page.holds(original);
        page.post("contentChanged");
        QCOMPARE(edited.count(), 0);
        QCOMPARE(bindingChanged.count(), 0);

        // A real edit reaches the binding, and is not sent back to the page.
        page.scripts.clear();
        const ADFDocument typed = textDocument(QStringLiteral("typed"));
        page.holds(typed);
        page.post("contentChanged");
        QCOMPARE(binding.document(), std::optional(typed));
        QCOMPARE(coordinator.currentContent(), std::optional(typed));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(page.scripts, QStringList{TipTapScripts::getADF()});

        // A submit without change still submits and writes nothing.
        page.post("submit");
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(bindingChanged.count(), 1);

        // The page emptied: the binding follows.
        page.holds(std::nullopt);
        page.post("submit");
        QCOMPARE(binding.document(), std::nullopt);
        QCOMPARE(submitted.count(), 2);

        // A binding change from outside is sent once.
        page.scripts.clear();
        binding.setDocument(original);
        QCOMPARE(page.scripts, QStringList{TipTapScripts::setADF(json(original))});
    }

    // The page reports an edit, and before its text is read back the app
    // empties the binding (a comment posted): the late answer, the text from
    // before, does not come back into the binding; an edit after it does.
    void aReadOvertakenByTheAppsDocumentIsDropped()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        ADFDocumentBinding binding;
        coordinator.setContent(&binding);
        coordinator.attach();
        page.post("ready");
        coordinator.loadFinished(true, {});
        QSignalSpy edited(&coordinator, &TipTapCoordinator::contentEdited);

        const ADFDocument typed = textDocument(QStringLiteral("Retested after the deploy"));
        binding.setDocument(typed);
        page.holds(typed);
        page.holdAnswers = true;
        page.post("contentChanged");
        QCOMPARE(page.held.size(), 1);

        binding.setDocument(std::nullopt); // posted: the composer empties
        page.holdAnswers = false;
        for (const auto &[id, script] : std::as_const(page.held))
            coordinator.scriptFinished(id, page.answer(script));
        page.held.clear();
        QCOMPARE(binding.document(), std::nullopt);
        QCOMPARE(edited.count(), 0);

        const ADFDocument next = textDocument(QStringLiteral("Next"));
        page.holds(next);
        page.post("contentChanged");
        QCOMPARE(binding.document(), std::optional(next));
        QCOMPARE(edited.count(), 1);
    }

    // A page kept loaded between editors: the next view's document goes to
    // it as the view attaches, and the page's report that it drew it (not an
    // earlier one) marks the document shown.
    void aLoadedPageTakesTheDocumentWhenAViewAttaches()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        QSignalSpy readiness(&coordinator, &TipTapCoordinator::pageReadyChanged);
        page.post("ready");
        coordinator.loadFinished(true, {});
        QVERIFY(coordinator.pageReady());
        QCOMPARE(readiness.count(), 1);
        page.scripts.clear();

        ADFDocumentBinding binding;
        const ADFDocument document = textDocument(QStringLiteral("opened"));
        binding.setDocument(document);
        coordinator.setContent(&binding);
        coordinator.setEditable(true);
        coordinator.attach();
        page.scripts.removeAll(TipTapScripts::setPlaceholder(QString())); // its own test covers it
        QCOMPARE(page.scripts, (QStringList{TipTapScripts::setEditable(true), TipTapScripts::setADF(json(document)),
                                            TipTapScripts::reportShown(1)}));
        QVERIFY(!coordinator.documentShown());
        page.post("shown", {{QStringLiteral("token"), 0}});
        QVERIFY(!coordinator.documentShown());
        page.post("shown", {{QStringLiteral("token"), 1}});
        QVERIFY(coordinator.documentShown());
    }

    // Detaching empties the page and forgets the view: a read that ends
    // after it (here the answer to an edit made just before closing) does
    // not reach the next view's document, and the next view's document is
    // sent even when it is the last one's.
    void aDetachedPageKeepsNothingOfItsView()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        FakeUserService users;
        ADFDocumentBinding first;
        const ADFDocument original = textDocument(QStringLiteral("first issue"));
        first.setDocument(original);
        coordinator.setContent(&first);
        coordinator.setUserService(&users);
        coordinator.attach();
        page.post("ready");
        coordinator.loadFinished(true, {});
        page.post("shown", {{QStringLiteral("token"), 1}});
        QVERIFY(coordinator.documentShown());

        page.holdAnswers = true;
        page.post("contentChanged");
        QCOMPARE(page.held.size(), 1);
        page.holdAnswers = false;
        page.scripts.clear();
        coordinator.detach();
        QCOMPARE(page.scripts, QStringList{TipTapScripts::reset()});
        QCOMPARE(coordinator.content(), nullptr);
        QCOMPARE(coordinator.userService(), nullptr);
        QVERIFY(!coordinator.editable());
        QVERIFY(!coordinator.documentShown());
        QVERIFY(coordinator.currentContent() == std::nullopt);

        ADFDocumentBinding second;
        second.setDocument(original);
        coordinator.setContent(&second);
        coordinator.attach();
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setADF(")),
                 QStringList{TipTapScripts::setADF(json(original))});
        QSignalSpy edited(&coordinator, &TipTapCoordinator::contentEdited);
        coordinator.scriptFinished(page.held.first().first, json(textDocument(QStringLiteral("typed before closing"))));
        QCOMPARE(second.document(), std::optional(original));
        QCOMPARE(first.document(), std::optional(original));
        QCOMPARE(edited.count(), 0);
    }

    void aFailedReadLeavesTheBindingAlone()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        ADFDocumentBinding binding;
        const ADFDocument original = textDocument(QStringLiteral("description"));
        binding.setDocument(original);
        coordinator.setContent(&binding);
        coordinator.attach();
        page.post("ready");
        coordinator.loadFinished(true, {});
        QSignalSpy submitted(&coordinator, &TipTapCoordinator::submitted);
        QSignalSpy failed(&coordinator, &TipTapCoordinator::readFailed);

        page.answer = [](const QString &) { return QVariant(QVariantMap{{QStringLiteral("__scriptError"), QStringLiteral("TypeError")}}); };
        page.post("contentChanged");
        page.post("submit");
        QCOMPARE(binding.document(), std::optional(original));
        QCOMPARE(submitted.count(), 0);
        QCOMPARE(failed.count(), 2);

        // The fallback page answers null to every read: no read either.
        coordinator.markFallbackPage();
        page.holds(std::nullopt);
        page.post("submit");
        QCOMPARE(binding.document(), std::optional(original));
        QCOMPARE(submitted.count(), 0);
    }

    void editabilityFollowsTheViewOnceReady()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        coordinator.attach();
        coordinator.setEditable(false);
        QVERIFY(page.scripts.isEmpty());
        page.post("ready");
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setEditable")),
                 QStringList{TipTapScripts::setEditable(false)});
        coordinator.setEditable(true);
        coordinator.setEditable(true);
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setEditable")),
                 (QStringList{TipTapScripts::setEditable(false), TipTapScripts::setEditable(true)}));
    }

    // The page shows the view's placeholder: sent when the page gets ready,
    // on every change while attached, and dropped with the view.
    void placeholderFollowsTheView()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        coordinator.setPlaceholder(QStringLiteral("Write a comment..."));
        coordinator.attach();
        QVERIFY(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setPlaceholder")).isEmpty());
        page.post("ready");
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setPlaceholder")),
                 QStringList{TipTapScripts::setPlaceholder(QStringLiteral("Write a comment..."))});
        coordinator.setPlaceholder(QStringLiteral("Enter description..."));
        coordinator.detach();
        QCOMPARE(coordinator.placeholder(), QString());
        coordinator.setPlaceholder(QStringLiteral("ignored while detached"));
        QCOMPARE(page.scriptsStartingWith(QStringLiteral("window.editorAPI.setPlaceholder")),
                 (QStringList{TipTapScripts::setPlaceholder(QStringLiteral("Write a comment...")),
                              TipTapScripts::setPlaceholder(QStringLiteral("Enter description..."))}));
    }

    void mentionSearchSendsAtMostEightWithTheirAvatars()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        FakeUserService users;
        for (int i = 0; i < 20; ++i)
            users.searchReplies.standing.value.append(user(i));
        JiraUser::AvatarUrls small;
        small._16x16 = QStringLiteral("https://a.test/16");
        small._24x24 = QStringLiteral("https://a.test/24");
        users.searchReplies.standing.value[0].avatarUrls = small;
        JiraUser::AvatarUrls all = small;
        all._48x48 = QStringLiteral("https://a.test/48");
        users.searchReplies.standing.value[1].avatarUrls = all;
        coordinator.setUserService(&users);

        page.post("mentionSearch", {{QStringLiteral("query"), QStringLiteral("us")}});
        QTRY_COMPARE(page.scripts.size(), 1);
        QCOMPARE(users.searchCalls, QStringList{QStringLiteral("us")});
        QJsonArray expected;
        for (int i = 0; i < 8; ++i) {
            QJsonObject result{{QStringLiteral("accountId"), QStringLiteral("id-%1").arg(i)},
                               {QStringLiteral("displayName"), QStringLiteral("User %1").arg(i)}};
            if (i == 0)
                result.insert(QStringLiteral("avatarUrl"), QStringLiteral("https://a.test/24"));
            if (i == 1)
                result.insert(QStringLiteral("avatarUrl"), QStringLiteral("https://a.test/48"));
            expected.append(result);
        }
        QCOMPARE(page.scripts.first(), TipTapScripts::provideMentionResults(expected, QStringLiteral("us")));
        QCOMPARE(page.waits, QList<bool>{false});
    }

    void mentionSearchWithoutResults_data()
    {
        QTest::addColumn<bool>("withService");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("no user service") << false << QString() << QJsonObject{{QStringLiteral("query"), QStringLiteral("q")}};
        QTest::newRow("failing search") << true << QStringLiteral("offline") << QJsonObject{{QStringLiteral("query"), QStringLiteral("q")}};
        QTest::newRow("no query") << true << QString() << QJsonObject{};
    }

    void mentionSearchWithoutResults()
    {
        QFETCH(bool, withService);
        QFETCH(QString, error);
        QFETCH(QJsonObject, payload);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        FakeUserService users;
        users.searchReplies.standing.error = error;
        if (withService)
            coordinator.setUserService(&users);
        page.post("mentionSearch", payload);
        QTRY_COMPARE(page.scripts.size(), 1);
        const QString query = payload.value(QLatin1String("query")).toString();
        QCOMPARE(page.scripts.first(), TipTapScripts::provideMentionResults({}, query));
        if (withService)
            QCOMPARE(users.searchCalls, QStringList{query});
    }

    void panelHeights_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<qreal>("height");
        QTest::newRow("1") << 1 << 42.0;
        QTest::newRow("2") << 2 << 76.0;
        QTest::newRow("5") << 5 << 178.0;
        QTest::newRow("6") << 6 << 212.0;
        QTest::newRow("7") << 7 << 220.0;
        QTest::newRow("20") << 20 << 220.0;
    }

    void panelHeights()
    {
        QFETCH(int, items);
        QFETCH(qreal, height);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        page.post("mentionSuggest", suggestPayload(items));
        MentionSuggestionController *panel = coordinator.mentionPanel();
        QVERIFY(panel->panelVisible());
        QCOMPARE(panel->panelHeight(), height);
        QCOMPARE(panel->panelWidth(), 240.0);
        QCOMPARE(panel->viewModel()->items().size(), items);
        // Each row is the user the page named.
        const UserValue last = panel->viewModel()->items().constLast();
        QCOMPARE(last.accountId, QStringLiteral("a%1").arg(items - 1));
        QCOMPARE(last.displayName, QStringLiteral("Name %1").arg(items - 1));
    }

    void panelHangsBelowTheCaret()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        MentionSuggestionController *panel = coordinator.mentionPanel();
        page.post("mentionSuggest", suggestPayload(2));
        QCOMPARE(panel->panelX(), 10.0);
        QCOMPARE(panel->panelY(), 124.0); // 100 + 20 + 4
        QCOMPARE(panel->panelAboveY(), 20.0); // or above it: 100 - 4 - 76, two rows high
        page.post("mentionSuggest", suggestPayload(2, {{QStringLiteral("x"), 5}, {QStringLiteral("y"), 50}}));
        QCOMPARE(panel->panelY(), 72.0); // default height 18
        page.post("mentionSuggest", suggestPayload(2, {{QStringLiteral("x"), QStringLiteral("5")}}));
        QCOMPARE(panel->panelX(), 0.0);
        QCOMPARE(panel->panelY(), 4.0);
    }

    void unreadableSuggestionsHideThePanel_data()
    {
        QTest::addColumn<QJsonValue>("items");
        QTest::newRow("no items") << QJsonValue(QJsonArray{});
        QTest::newRow("null value") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("accountId"), QJsonValue::Null}}});
        QTest::newRow("numeric value") << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("accountId"), 3}}});
        QTest::newRow("not a list") << QJsonValue(QStringLiteral("x"));
    }

    void unreadableSuggestionsHideThePanel()
    {
        QFETCH(QJsonValue, items);
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        page.post("mentionSuggest", suggestPayload(3));
        QVERIFY(coordinator.mentionPanel()->panelVisible());
        page.post("mentionSuggest", {{QStringLiteral("items"), items}});
        QVERIFY(!coordinator.mentionPanel()->panelVisible());
        QCOMPARE(coordinator.mentionPanel()->viewModel()->items().size(), 3); // kept for the next show
    }

    void selectionAndCommit()
    {
        TipTapCoordinator coordinator;
        FakePage page(coordinator);
        MentionSuggestionViewModel *viewModel = coordinator.mentionPanel()->viewModel();
        QSignalSpy selection(viewModel, &MentionSuggestionViewModel::selectedIndexChanged);
        page.post("mentionSuggest", suggestPayload(4));
        for (const QJsonValue &index : {QJsonValue(1.5), QJsonValue(QStringLiteral("2")), QJsonValue(0)})
            page.post("mentionUpdateSelection", {{QStringLiteral("selectedIndex"), index}});
        QCOMPARE(selection.count(), 0);
        page.post("mentionUpdateSelection", {{QStringLiteral("selectedIndex"), 2}});
        QCOMPARE(viewModel->selectedIndex(), 2);
        QCOMPARE(selection.count(), 1);

        // A click on the third row hides the panel and commits index 2.
        viewModel->commit(2);
        QVERIFY(!coordinator.mentionPanel()->panelVisible());
        QCOMPARE(page.scripts, QStringList{TipTapScripts::commitMention(2)});
        QCOMPARE(page.waits, QList<bool>{false});

        page.post("mentionSuggest", suggestPayload(1));
        page.post("mentionSuggestEnd");
        QVERIFY(!coordinator.mentionPanel()->panelVisible());
    }
};

QTEST_GUILESS_MAIN(tst_TipTapCoordinator)
#include "tst_TipTapCoordinator.moc"
