// The panel's handler logic and helpers: status and file colours, file
// symbols, relative and absolute dates, the reply draft, the browse address,
// labels, the "Copied" indicator, the picker handlers and opening a file
// attachment in the desktop's application.
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

#include "core/TextCatalogue.h"
#include "detail/CommentReply.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailFormat.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldValues.h"
#include "detail/SystemFileOpener.h"
#include "services/SessionDrafts.h"

#include <QtTest>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using Field = IssueDetailViewModel::EditingField;

namespace {

// The shared start of the controller tests: the view model and the service fakes come from the
// base, the controller sits on top, and PRJ-1 is loaded before the test body begins. Opening and
// copying are recorded in lists, so nothing reaches the desktop unless a test puts in another
// opener.
struct ControllerFixture : DetailViewModelFixture
{
    IssueDetailController controller;
    QList<QUrl> opened;
    QStringList copied;

    ControllerFixture()
    {
        // The reply has to be in place before the key is set, because setting the key starts the
        // load.
        issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-1"), {makeDetailIssue(QStringLiteral("PRJ-1"))});
        // Answers true for each address, as if a browser had taken it. A test about a failing open
        // has to replace this opener.
        controller.setUrlOpener([this](QUrl url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return true;
        });
        controller.setClipboardWriter([this](const QString &text) { copied.append(text); });
        controller.setViewModel(&viewModel);
        controller.setIssueKey(QStringLiteral("PRJ-1"));
        // Runs the event loop until the issue has arrived. On a timeout the macro by default marks
        // the test as failed and returns from this constructor only, so the test body still runs.
        QTRY_VERIFY(viewModel.issue().has_value());
    }
};

// Turns a document into its JSON text, so that a failed comparison prints both sides. The
// comparison is character by character, so expected strings must keep the encoder's form: keys in
// alphabetical order and no spaces between them.
QString describe(const ADFDocument &document)
{
    return QString::fromUtf8(encodeJson(document));
}

} // namespace

// QtTest runs each private slot as a test. Where a slot of the same name with _data exists, it
// fills a table first and the test runs once per row, reading its columns with QFETCH under the
// names given there.
class tst_IssueDetailController : public QObject
{
    Q_OBJECT

private slots:
    void statusColours_data();
    void statusColours();
    void fileSymbols_data();
    void fileSymbols();
    void relativeDates_data();
    void relativeDates();
    void absoluteDates();
    void mediumDatesFollowTheLocale_data();
    void mediumDatesFollowTheLocale();
    void replyDocument_data();
    void replyDocument();
    void browseAddress_data();
    void browseAddress();
    void labels_data();
    void labels();
    void copiedHidesAfterItsDelay();
    void pickersCloseBeforeTheySave();
    void storyPointsText_data();
    void storyPointsText();
    void fileAttachmentOpensInTheDesktopApplication_data();
    void fileAttachmentOpensInTheDesktopApplication();
    void browserOpenThatFailsIsReported_data();
    void browserOpenThatFailsIsReported();
};

// Two categories have a colour of their own; whatever else comes in, known or not, has to end up
// gray.
void tst_IssueDetailController::statusColours_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("colour");
    QTest::newRow("in progress") << "indeterminate" << "blue";
    QTest::newRow("done") << "done" << "green";
    QTest::newRow("new") << "new" << "gray";
    QTest::newRow("undefined") << "undefined" << "gray";
    // The match is case-sensitive: "done" is green, but "Done" counts as an unknown category.
    QTest::newRow("other case") << "Done" << "gray";
    QTest::newRow("no category") << "" << "gray";
}

void tst_IssueDetailController::statusColours()
{
    QFETCH(QString, category);
    QFETCH(QString, colour);
    QCOMPARE(IssueDetailFormat::statusCategoryColor(category), colour);
}

// Symbol and colour are separate lookups on the same type, so each row checks both and they need
// not fall into the same group.
void tst_IssueDetailController::fileSymbols_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("colour");
    QTest::newRow("none") << "" << "doc" << "secondary";
    QTest::newRow("video") << "video/mp4" << "play.rectangle" << "purple";
    QTest::newRow("audio") << "audio/mpeg" << "waveform" << "orange";
    QTest::newRow("pdf") << "application/pdf" << "doc.text" << "red";
    // Types are compared as they come, without lower-casing, so this one gets the plain document
    // symbol instead of doc.text.
    QTest::newRow("upper-case pdf") << "APPLICATION/PDF" << "doc" << "secondary";
    QTest::newRow("zip") << "application/zip" << "doc.zipper" << "gray";
    // Shares the archive symbol with zip but not its gray, which shows that the two lookups
    // differ.
    QTest::newRow("7z") << "application/x-7z-compressed" << "doc.zipper" << "secondary";
    // This type and the pptx one both contain "officedocument". A lookup that tested for
    // "document" first would give them the word-processing symbol, so spreadsheets and
    // presentations have to be told apart before that.
    QTest::newRow("xlsx") << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" << "tablecells" << "green";
    // The older Excel type has no "sheet" in it and needs to be recognised by another part of its
    // name; the same goes for application/msword, which lacks "document".
    QTest::newRow("xls") << "application/vnd.ms-excel" << "tablecells" << "green";
    QTest::newRow("pptx") << "application/vnd.openxmlformats-officedocument.presentationml.presentation"
                          << "rectangle.on.rectangle" << "orange";
    QTest::newRow("docx") << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                          << "doc.richtext" << "blue";
    QTest::newRow("msword") << "application/msword" << "doc.richtext" << "blue";
    QTest::newRow("text") << "text/plain" << "doc.plaintext" << "secondary";
    QTest::newRow("csv") << "text/csv" << "doc.plaintext" << "secondary";
    QTest::newRow("other") << "application/octet-stream" << "doc" << "secondary";
}

void tst_IssueDetailController::fileSymbols()
{
    QFETCH(QString, mime);
    QFETCH(QString, symbol);
    QFETCH(QString, colour);
    QCOMPARE(IssueDetailFormat::fileIconName(mime), symbol);
    QCOMPARE(IssueDetailFormat::fileIconColor(mime), colour);
    // These two checks do not depend on the row. Only the part after the last dot counts, in upper
    // case, so archive.tar.gz gives GZ and not TAR.GZ; a name without a dot gives the word FILE.
    QCOMPARE(IssueDetailFormat::fileExtension(QStringLiteral("archive.tar.gz")), QStringLiteral("GZ"));
    QCOMPARE(IssueDetailFormat::fileExtension(QStringLiteral("README")), QStringLiteral("FILE"));
}

// Each row is a timestamp as the service may write it and the text expected for it at one fixed
// moment. The rows cover offsets with and without a colon, a Z, a missing fraction, and times on
// both sides of now.
void tst_IssueDetailController::relativeDates_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("text");
    // now: 2024-06-15 12:00:00 UTC
    QTest::newRow("Jira offset, fraction") << "2024-06-15T11:55:00.000+0000" << "5 min. ago";
    QTest::newRow("offset without fraction") << "2024-06-15T09:00:00+0000" << "3 hr. ago";
    // The offset has to be applied: 13:00 at +0200 is 11:00 UTC, one hour before noon. Ignoring it
    // would give a time one hour ahead.
    QTest::newRow("other zone") << "2024-06-15T13:00:00.000+0200" << "1 hr. ago";
    QTest::newRow("colon offset") << "2024-06-13T12:00:00.000+00:00" << "2 days ago";
    QTest::newRow("one day") << "2024-06-14T12:00:00Z" << "1 day ago";
    QTest::newRow("one day ahead") << "2024-06-16T12:00:00Z" << "in 1 day";
    // Three days and one hour ahead. The rest is dropped, not rounded up to a fourth day.
    QTest::newRow("days ahead") << "2024-06-18T13:00:00Z" << "in 3 days";
    // Fourteen days back, which is where days give way to weeks: 14 / 7 = 2.
    QTest::newRow("weeks") << "2024-06-01T12:00:00.000+0000" << "2 wk. ago";
    QTest::newRow("future") << "2024-06-15T12:10:00.000+0000" << "in 10 min.";
    // Text that cannot be read as a timestamp is shown as it came, and an empty one stays empty,
    // so the panel never shows an invented date.
    QTest::newRow("not a timestamp") << "yesterday" << "yesterday";
    QTest::newRow("missing") << "" << "";
}

void tst_IssueDetailController::relativeDates()
{
    QFETCH(QString, created);
    QFETCH(QString, text);
    // The English catalogue gives "day" its singular and plural, as in the app.
    const TextCatalogue catalogue;
    // The catalogue is a local object that has to live until the comparison below; without it the
    // plural forms would not be looked up.
    QVERIFY(catalogue.isInstalled());
    // The current time is passed in, not read from the clock, which keeps the expected texts valid
    // on any day.
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
    QCOMPARE(IssueDetailFormat::relativeDateText(created, now), text);
}

// The layout of these dates depends on the locale and perhaps the time zone, so this test checks
// what holds everywhere: the year appears, a fraction of a second makes no difference, and
// unreadable input comes back unchanged.
void tst_IssueDetailController::absoluteDates()
{
    const QString withFraction = IssueDetailFormat::formatDate(QStringLiteral("2024-03-05T10:15:30.123+0000"));
    const QString without = IssueDetailFormat::formatDate(QStringLiteral("2024-03-05T10:15:30+0000"));
    QCOMPARE(withFraction, without);
    QVERIFY(withFraction.contains(QStringLiteral("2024")));
    QCOMPARE(IssueDetailFormat::formatDate(QStringLiteral("soon")), QStringLiteral("soon"));
    // Neither the missing zeros nor the trailing letter is forgiven: a due date that does not
    // parse is returned as it is.
    QCOMPARE(IssueDetailFormat::dueDateText(QStringLiteral("2024-3-5x")), QStringLiteral("2024-3-5x"));
    QVERIFY(IssueDetailFormat::dueDateText(QStringLiteral("2024-03-05")).contains(QStringLiteral("2024")));
}

// The same day written in the medium form of three locales. The due date and the date part of the
// creation time must agree in each of them.
void tst_IssueDetailController::mediumDatesFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("dueDate");
    QTest::addColumn<QString>("createdDate"); // the date part, before ", " and the time
    QTest::newRow("en_US") << "en_US" << "Mar 5, 2024" << "Mar 5, 2024";
    QTest::newRow("en_GB") << "en_GB" << "5 Mar 2024" << "5 Mar 2024";
    QTest::newRow("fr_FR") << "fr_FR" << "5 mars 2024" << "5 mars 2024";
}

void tst_IssueDetailController::mediumDatesFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, dueDate);
    QFETCH(QString, createdDate);
    // A default-constructed QLocale is the default of this moment, kept here so that it can be put
    // back.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // The default locale belongs to the whole process. The guard restores it even when a failing
    // comparison returns early; otherwise the tests after this one would run in the row's locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QCOMPARE(IssueDetailFormat::dueDateText(QStringLiteral("2024-03-05")), dueDate);
    // At 12:15 UTC it is 5 March in every zone from UTC-12 to UTC+11, so a change to local time
    // leaves the day alone there.
    const QString created = IssueDetailFormat::formatDate(QStringLiteral("2024-03-05T12:15:30.123+0000"));
    // Only the beginning is compared, because the form of the time after the comma is not what
    // this test is about.
    QVERIFY2(created.startsWith(createdDate + QStringLiteral(", ")), qPrintable(created));
}

// Each row holds a comment and the complete reply draft expected for it: a block quote with the
// author's line in italics and the quoted text, then an empty paragraph in which the user goes on
// writing.
void tst_IssueDetailController::replyDocument_data()
{
    QTest::addColumn<QString>("author");   // empty: no author
    QTest::addColumn<QString>("body");     // "-": no document body
    QTest::addColumn<QString>("expected"); // the document's JSON

    // %1 is the author and %2 the quoted text. The rows fill both in one arg() call, which
    // replaces them in a single pass, so a percent sign in the first text could not be taken for
    // the second place marker.
    const QString quote = QStringLiteral(
        R"({"content":[{"content":[{"content":[{"marks":[{"type":"em"}],"text":"%1 wrote: ","type":"text"},{"text":"%2","type":"text"}],"type":"paragraph"}],"type":"blockquote"},{"type":"paragraph"}],"type":"doc","version":1})");
    QTest::newRow("author") << "Ann" << "Fix the login page" << quote.arg(QStringLiteral("Ann"), QStringLiteral("Fix the login page"));
    // A comment without an author is quoted as written by "Someone".
    QTest::newRow("no author") << "" << "Hi" << quote.arg(QStringLiteral("Someone"), QStringLiteral("Hi"));
    // An empty document is not the same as none: the quote keeps a text node with nothing in it,
    // and no "(empty comment)" appears.
    QTest::newRow("no text") << "Ann" << "" << quote.arg(QStringLiteral("Ann"), QString());
    // Without a document the placeholder joins the author's line in the same italic text node, so
    // the template above does not fit and the JSON is written out.
    QTest::newRow("no document")
        << "Ann" << "-"
        << R"json({"content":[{"content":[{"content":[{"marks":[{"type":"em"}],"text":"Ann wrote: (empty comment)","type":"text"}],"type":"paragraph"}],"type":"blockquote"},{"type":"paragraph"}],"type":"doc","version":1})json";
    // 201 flags of two code points each: cut at 200 user-perceived characters.
    QString flags;
    // A flag is two code points and each takes two QChars, so one flag is 4 units long and the
    // whole string is 201 * 4 = 804.
    for (int i = 0; i < 201; ++i)
        flags += QStringLiteral("🇮🇹");
    // The expected quote drops exactly one flag: 804 - 4 = 800 units, which is 200 flags. A cut at
    // 200 units would leave 50 flags, and one at 200 code points 100. Nothing such as an ellipsis
    // is added at the cut.
    QTest::newRow("200 graphemes") << "Ann" << flags << quote.arg(QStringLiteral("Ann"), flags.left(flags.size() - 4));
}

void tst_IssueDetailController::replyDocument()
{
    QFETCH(QString, author);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    JiraComment comment;
    comment.id = QStringLiteral("1");
    // The author is optional in the comment. An empty column leaves it unset instead of setting a
    // user with an empty name.
    if (!author.isEmpty())
        comment.author = JiraUser{QStringLiteral("a"), author};
    // The plain text is filled in on purpose: the expected draft still says "(empty comment)", so
    // the quote is taken from the document body and not from bodyPlain.
    if (body == QLatin1String("-"))
        comment.bodyPlain = QStringLiteral("plain");
    else
        comment.body = ADFDocument::fromPlainText(body);
    QCOMPARE(describe(CommentReply::replyDocument(comment, CommentReply::authorName(comment))), expected);
}

// Building an address and opening it follow different rules. Any site that is not empty gives an
// address, but it opens only with https, or with http when the host is this computer. The last
// column says which of the two a row is.
void tst_IssueDetailController::browseAddress_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no slash") << "https://acme.atlassian.net" << "PRJ-1" << "https://acme.atlassian.net/browse/PRJ-1" << true;
    QTest::newRow("one slash") << "https://acme.atlassian.net/" << "PRJ-1" << "https://acme.atlassian.net/browse/PRJ-1" << true;
    // One trailing slash is removed, not all of them, so the second one stays in the address.
    QTest::newRow("two slashes") << "https://acme.atlassian.net//" << "PRJ-1" << "https://acme.atlassian.net//browse/PRJ-1" << true;
    // The key is encoded as a single path segment: "/" becomes %2F and "?" becomes %3F. Left as
    // they are, they would add path steps or begin a query.
    QTest::newRow("key encoded") << "https://acme.atlassian.net" << "A/../B?x" << "https://acme.atlassian.net/browse/A%2F..%2FB%3Fx" << true;
    QTest::newRow("http elsewhere") << "http://acme.atlassian.net" << "PRJ-1" << "http://acme.atlassian.net/browse/PRJ-1" << false;
    // A private network address is not this computer, so plain http is refused here too.
    QTest::newRow("http on a private network") << "http://192.168.1.10:8080" << "PRJ-1" << "http://192.168.1.10:8080/browse/PRJ-1" << false;
    QTest::newRow("http, loopback address") << "http://127.0.0.1:8797" << "PRJ-1" << "http://127.0.0.1:8797/browse/PRJ-1" << true;
    // The whole 127.x.x.x range is loopback, not just 127.0.0.1.
    QTest::newRow("http, other loopback address") << "http://127.8.0.1/" << "PRJ-1" << "http://127.8.0.1/browse/PRJ-1" << true;
    // Host names are compared without regard to case, while the address keeps the spelling that
    // was entered.
    QTest::newRow("http, localhost") << "http://LocalHost:8797" << "PRJ-1" << "http://LocalHost:8797/browse/PRJ-1" << true;
    QTest::newRow("http, IPv6 loopback") << "http://[::1]:8797" << "PRJ-1" << "http://[::1]:8797/browse/PRJ-1" << true;
    // The host has to be a loopback address as a whole. A test for how the name begins would let
    // this row and the next one through.
    QTest::newRow("http, host named like loopback") << "http://127.0.0.1.example.com" << "PRJ-1" << "http://127.0.0.1.example.com/browse/PRJ-1" << false;
    QTest::newRow("http, localhost as a subdomain") << "http://localhost.example.com" << "PRJ-1" << "http://localhost.example.com/browse/PRJ-1" << false;
    QTest::newRow("other scheme") << "javascript:alert(1)" << "PRJ-1" << "javascript:alert(1)/browse/PRJ-1" << false;
    // Without a site there is no address at all, so there is nothing to open or to copy.
    QTest::newRow("no site") << "" << "PRJ-1" << "" << false;
}

void tst_IssueDetailController::browseAddress()
{
    QFETCH(QString, site);
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QCOMPARE(IssueDetailFormat::browseAddress(site, key), address);

    ControllerFixture f;
    f.controller.setSiteUrl(site);
    f.controller.setIssueKey(key);
    f.controller.openInBrowser();
    // Checked without waiting: a QCoro task starts running when it is called, so the recording
    // opener has already stored the address.
    QCOMPARE(f.opened.size(), opens ? 1 : 0);
    // Both sides are compared in fully encoded form, so a %2F that had turned back into a slash on
    // the way to the opener would show up.
    if (opens)
        QCOMPARE(f.opened.first().toString(QUrl::FullyEncoded), QUrl(address).toString(QUrl::FullyEncoded));
    f.controller.copyIssueUrl();
    // Copying does not ask whether the address may be opened: the http and javascript rows are
    // copied as text. The indicator appears only when something was put on the clipboard.
    QCOMPARE(f.copied, address.isEmpty() ? QStringList() : QStringList{address});
    QCOMPARE(f.controller.showCopiedTooltip(), !address.isEmpty());
}

// Each row gives the labels and the input field before and after adding. The field is cleared only
// when a label was really added.
void tst_IssueDetailController::labels_data()
{
    QTest::addColumn<QStringList>("draft");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("inputAfter");
    QTest::newRow("trimmed and added") << QStringList{"a"} << "  backend \n" << QStringList{"a", "backend"} << "";
    // A duplicate leaves the list alone, and the text stays in the field for the user to change.
    QTest::newRow("duplicate kept in the field") << QStringList{"backend"} << "backend" << QStringList{"backend"} << "backend";
    QTest::newRow("case differs") << QStringList{"backend"} << "Backend" << QStringList{"backend", "Backend"} << "";
    // Nothing is left after trimming, so no label is added, and the field keeps its spaces
    // untouched.
    QTest::newRow("only spaces") << QStringList{"a"} << "   " << QStringList{"a"} << "   ";
}

void tst_IssueDetailController::labels()
{
    QFETCH(QStringList, draft);
    QFETCH(QString, input);
    QFETCH(QStringList, after);
    QFETCH(QString, inputAfter);
    ControllerFixture f;
    f.viewModel.fieldEdits()->setDraftLabels(draft);
    f.viewModel.fieldEdits()->setDraftLabelInput(input);
    // Adding takes no argument: the text comes from the draft input of the field edits, which has
    // to be set first.
    f.controller.addLabel();
    QCOMPARE(f.viewModel.fieldEdits()->draftLabels(), after);
    QCOMPARE(f.viewModel.fieldEdits()->draftLabelInput(), inputAfter);

    // Removing one chip removes every equal entry.
    f.viewModel.fieldEdits()->setDraftLabels({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
    f.controller.removeLabel(QStringLiteral("x"));
    QCOMPARE(f.viewModel.fieldEdits()->draftLabels(), QStringList{QStringLiteral("y")});
}

// The indicator's delay counts from the first copy. With 300 ms and a second copy at 150 ms it
// should go at about 300 ms; if the second copy restarted the delay, it would stay until about 450
// ms.
void tst_IssueDetailController::copiedHidesAfterItsDelay()
{
    ControllerFixture f;
    f.controller.setSiteUrl(QStringLiteral("https://acme.atlassian.net"));
    f.controller.setCopiedDurationMs(300);
    f.controller.copyIssueUrl();
    QTest::qWait(150); // half the delay: the second copy comes while the first still shows
    f.controller.copyIssueUrl(); // does not extend the first
    QVERIFY(f.controller.showCopiedTooltip());
    // 250 ms from here ends at about 400 ms after the first copy: later than the expected 300 and
    // earlier than the 450 of a restarted delay.
    QTRY_VERIFY_WITH_TIMEOUT(!f.controller.showCopiedTooltip(), 250);
}

// The priority picker closes as soon as a choice is made, before the save is answered. The second
// half compares what closing without a choice does: the status picker ends edit mode and clears
// the error, the priority picker leaves both.
void tst_IssueDetailController::pickersCloseBeforeTheySave()
{
    ControllerFixture f;
    f.projects.priorityReplies.standing.value = {JiraPriority{QStringLiteral("2"), QStringLiteral("High")}};
    f.controller.openPriorityPicker();
    QVERIFY(f.controller.showPriorityPopover());
    // The gate holds back the service's answer, which gives the test a moment in which the save is
    // surely still running. The reply has to be queued before the choice, since choosing sends the
    // request.
    const GatePtr gate = makeGate();
    f.issues.updateReplies.queued.append({{}, gate});
    f.controller.choosePriority(QStringLiteral("2"));
    QVERIFY(!f.controller.showPriorityPopover()); // closed while the save runs
    QVERIFY(f.viewModel.fieldEdits()->isSaving());
    gate->release();
    QTRY_VERIFY(!f.viewModel.fieldEdits()->isSaving());
    // The fake records the issue key, a space and the request body. Only the id of the priority is
    // sent, not its name.
    QCOMPARE(f.issues.updateBodies.last(), QStringLiteral(R"(PRJ-1 {"fields":{"priority":{"id":"2"}}})"));

    // Closing the status picker without a choice leaves edit mode and the banner.
    f.controller.openStatusPicker();
    // The expected value is wrapped in an optional because QCOMPARE wants the same type on both
    // sides.
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Status));
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("old"));
    // Clearing the flag is how a picker closes without a choice.
    f.controller.setShowStatusPopover(false);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    // Closing the priority picker that way changes nothing else.
    f.controller.openPriorityPicker();
    // Set after the picker has opened, so that whatever opening does to an earlier error plays no
    // part in the check.
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("kept"));
    f.controller.setShowPriorityPopover(false);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Priority));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("kept")));

    // Delete and archive open their dialogs only; Cancel sends nothing.
    f.controller.setShowDeleteConfirmation(true);
    f.controller.setShowDeleteConfirmation(false);
    QVERIFY(f.issues.deleteCalls.isEmpty());
}

// Story points are stored as doubles, but a whole number is shown without decimals: 3.0 becomes
// "3" and 2.5 stays "2.5".
void tst_IssueDetailController::storyPointsText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 3.0 << "3";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("below one") << 0.5 << "0.5";
    QTest::newRow("negative whole") << -2.0 << "-2";
}

void tst_IssueDetailController::storyPointsText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(IssueFieldValues::storyPointsDisplay(value), text);
}

void tst_IssueDetailController::fileAttachmentOpensInTheDesktopApplication_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QString noApplication = QStringLiteral(
        "No application on this computer opens report.pdf. Install one for this type of file, then click the "
        "attachment again.");
    QTest::newRow("opened") << 0 << QString();
    QTest::newRow("no method available") << 3 << noApplication;
    QTest::newRow("the action failed") << 4 << noApplication;
}

// The desktop's opener is started for the downloaded copy and its exit status
// decides: it is started even when no application takes the file.
void tst_IssueDetailController::fileAttachmentOpensInTheDesktopApplication()
{
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    {
        // The inner block closes the file, and so writes out its buffer, before anything tries to
        // run the script.
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The record appears whole (written aside, then renamed): the test
        // reads it as soon as it exists.
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\nexit %2\n")
                         .arg(bin.filePath(QStringLiteral("opened.txt")))
                         .arg(exitCode)
                         .toUtf8());
        // A new file is not executable, and a search through PATH passes over such a file; the
        // computer's own xdg-open would be started instead.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front, so the script here is found before the installed opener. The old
    // entries stay, because the script itself needs mv.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // PATH belongs to the process. The guard puts it back on every way out, including the early
    // return of a failed check.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    ControllerFixture f;
    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-2"));
    issue.mutableFields().attachment
        = QList<JiraAttachment>{makeDetailAttachment(QStringLiteral("10"), QStringLiteral("report.pdf"),
                                                     QStringLiteral("application/pdf"))};
    f.issues.issueReplies.forArgument.insert(issue.key(), {issue});
    f.controller.setIssueKey(issue.key());
    // The attachment is looked up by its id, so the list has to be loaded before the click below.
    QTRY_COMPARE(f.viewModel.attachments().size(), 1);
    // Supplies the file's bytes without a network. The controller still has to write them to a
    // local copy, as the opener is given a path.
    f.controller.setDownloader([](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArrayLiteral("%PDF-1.4\n"); });
    QSignalSpy errors(&f.controller, &IssueDetailController::openErrorChanged);
    f.controller.openAttachment(QStringLiteral("10"));
    QTRY_VERIFY(QFile::exists(bin.filePath(QStringLiteral("opened.txt"))));
    QFile opened(bin.filePath(QStringLiteral("opened.txt")));
    QVERIFY(opened.open(QIODevice::ReadOnly));
    // Only the end of the path is checked, since the folder of the copy is not known here; the
    // file must keep its name so that the user recognises it.
    QVERIFY(opened.readAll().trimmed().endsWith("report.pdf"));
    if (error.isEmpty()) {
        QTest::qWait(200); // a failure of the opener would have been reported by now
        QCOMPARE(f.controller.openError(), QString());
    } else {
        // The message follows the end of the process, which can come after the record was written,
        // so the test has to wait for it.
        QTRY_COMPARE(f.controller.openError(), error);
    }
}

// The message names the issue and offers the copied link as a way round, as the address itself is
// valid.
void tst_IssueDetailController::browserOpenThatFailsIsReported_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("opened") << 0 << QString();
    QTest::newRow("no browser") << 3 << QStringLiteral(
        "Could not open PRJ-1 in a web browser. Set a default browser on this computer, or copy the issue's link "
        "and paste it into your browser.");
}

// "Open in browser" hands the address to the desktop's opener, whose exit
// status decides: it starts even when no browser takes the address.
void tst_IssueDetailController::browserOpenThatFailsIsReported()
{
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // %1 is the path of the record and %2 the exit code. The script stores its first argument,
        // the address, before it exits, so the record exists in the failing row as well.
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\nexit %2\n")
                         .arg(bin.filePath(QStringLiteral("opened.txt")))
                         .arg(exitCode)
                         .toUtf8());
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    ControllerFixture f;
    // Replaces the fixture's recording opener with the one that starts a process, which now finds
    // the script above through PATH.
    f.controller.setUrlOpener(&SystemFileOpener::open);
    // A loopback address may be opened over http, so the request gets as far as the opener.
    f.controller.setSiteUrl(QStringLiteral("http://127.0.0.1:8797"));
    f.controller.openInBrowser();
    QTRY_VERIFY(QFile::exists(bin.filePath(QStringLiteral("opened.txt"))));
    QFile opened(bin.filePath(QStringLiteral("opened.txt")));
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll().trimmed(), QByteArrayLiteral("http://127.0.0.1:8797/browse/PRJ-1"));
    if (error.isEmpty()) {
        QTest::qWait(200); // a failure of the opener would have been reported by now
        QCOMPARE(f.controller.browserError(), QString());
    } else {
        QTRY_COMPARE(f.controller.browserError(), error);
        // Another issue: the message was about the last one.
        f.issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"))});
        f.controller.setIssueKey(QStringLiteral("PRJ-2"));
        // Checked without waiting: the message has to go with the change of key, not when the new
        // issue has loaded.
        QCOMPARE(f.controller.browserError(), QString());
    }
}

// The class is declared in a .cpp, so the generated moc code has to be included at the end, after
// the declaration it refers to.
QTEST_MAIN(tst_IssueDetailController)
#include "tst_IssueDetailController.moc"
