// Fixed texts the user reads go through the translation lookup: the C++
// messages come back from an installed translator, and no QML view binds a
// label, title or placeholder straight to a string literal.
#include "api/APIError.h"
#include "app/QmlModuleCheck.h"
#include "auth/OAuthError.h"
#include "auth/SignInMessages.h"
#include "board/MoveIssueError.h"
#include "core/TextCatalogue.h"
#include "create/CreateIssueRequestBuilder.h"
#include "main/ReleaseComputations.h"
#include "services/AttachmentError.h"
#include "services/RankIssuesResponse.h"
#include "settings/BoardSettingsRules.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <QTranslator>

namespace {

// Marks every text it is asked for, so a text that went through the lookup
// shows it.
class MarkingTranslator : public QTranslator
{
public:
    // A plain QTranslator with nothing loaded counts as empty, and installTranslator() returns
    // false for an empty one, so the QVERIFY on the installation needs this override.
    bool isEmpty() const override { return false; }
    // Context, disambiguation and count are ignored, so no plural is chosen and "(s)" stays in the
    // text. Placeholders come back untouched as well: QCoreApplication::translate() puts the count
    // in for %n afterwards, and the caller fills %1 and the like.
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("\u27e6") + QString::fromUtf8(sourceText) + QStringLiteral("\u27e7");
    }
};

// Must add the same brackets as MarkingTranslator. It takes the finished text, since arguments
// filled in after the lookup land between the brackets: "HTTP 418: teapot" is expected as one
// marked whole.
QString marked(const QString &text)
{
    return QStringLiteral("\u27e6") + text + QStringLiteral("\u27e7");
}

// The string literals in a QML binding's value that the user would read as
// they stand: the whole value, a branch of a choice or a piece joined with
// `+`. Literals handed to a function (qsTr, a date format, a key) or
// compared with are not shown.
QStringList shownLiterals(const QString &value)
{
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the literal. Capture 0 keeps the quotes for the report, capture 1 is the bare text.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    // The literal must open the value or follow `?`, `:` or `+`. An opening parenthesis, a comma
    // or `===` before it therefore rules it out.
    static const QRegularExpression before(QStringLiteral(R"((^|[?:+])\s*$)"));
    // What may follow: a further `+`, the end of the value, the `:` of a choice, a parenthesis
    // that closes the value, or a trailing comment.
    static const QRegularExpression after(QStringLiteral(R"(^\s*(\+|$|:|\)\s*$|//))"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    QStringList shown;
    for (auto it = literal.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Empty strings, digits and bare punctuation hold nothing to translate.
        if (!match.captured(1).contains(letter))
            continue;
        const QString ahead = value.left(match.capturedStart());
        const QString behind = value.mid(match.capturedEnd());
        // After a `+` the literal counts whatever follows it. In `busy ? "Saving" : qsTr("Save")`,
        // "Saving" stands between `?` and `:` and is shown, while "Save" follows a parenthesis and
        // is not.
        if (ahead.contains(before) && (behind.contains(after) || ahead.trimmed().endsWith(QLatin1Char('+'))))
            shown.append(match.captured(0));
    }
    return shown;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` fills the rows for its
// namesake. The first test works with the marking translator, the second with the real catalogue.
// The third reads the QML sources as text, and the fourth tries out shownLiterals(), on which the
// third relies.
class TranslationLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void messagesBuiltInCodeAreLookedUp()
    {
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Runs on the early return of a failed check too, and before `translator` is destroyed, so
        // later tests do not get marked texts.
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

        const QMap<QString, QString> missing{{QStringLiteral("customfield_1"), QStringLiteral("Team")},
                                             {QStringLiteral("summary"), QStringLiteral("x")}};
        // The texts are built here, while the translator is installed. Two rows compare only a
        // beginning: the validation message up to its first line break, and the module problem's
        // first 8 characters, which are the opening bracket and the 7 letters of "Tavolin".
        const QList<std::pair<QString, QString>> cases{
            {APIError::unauthorized().message(), marked(QStringLiteral("Authentication failed. Please log in again."))},
            {APIError::httpError(418, QStringLiteral("teapot")).message(), marked(QStringLiteral("HTTP 418: teapot"))},
            {APIError::notFound(QStringLiteral("Board 7")).message(), marked(QStringLiteral("Board 7 not found."))},
            {APIError::networkError(QStringLiteral("gone"), QNetworkReply::UnknownNetworkError).message(),
             marked(QStringLiteral("Network error: gone"))},
            {OAuthError::missingCredentials().message(), marked(QStringLiteral("OAuth credentials not configured."))},
            {SignInMessages::invalidResponse(), marked(QStringLiteral("Invalid response from authentication server."))},
            {SignInMessages::sitesFetchFailed(503), marked(QStringLiteral("Failed to fetch Jira sites (HTTP 503)."))},
            {MoveIssueError::noValidTransition(QStringLiteral("HBR-1"), QStringLiteral("Done")).message(),
             marked(QStringLiteral("Cannot move HBR-1 to Done. No valid workflow transition available."))},
            {MoveIssueError::networkError(QStringLiteral("gone")).title(), marked(QStringLiteral("Cannot Move Issue"))},
            {AttachmentError::uploadFailed(QStringLiteral("gone")).message(),
             marked(QStringLiteral("Failed to upload attachment: gone"))},
            {CreateIssueRequestBuilder::validate(CreateFormState()).value(QStringLiteral("summary")),
             marked(QStringLiteral("Summary is required"))},
            {CreateIssueRequestBuilder::validationMessage(missing).section(QLatin1Char('\n'), 0, 0),
             marked(QStringLiteral("Please fill in all required fields:"))},
            {QmlModuleCheck::problemText({QStringLiteral("QtQuick")}).left(8), marked(QStringLiteral("Tavolin")).left(8)},
            {RankIssuesResponse().failureMessage(), marked(QStringLiteral("Jira did not rank every issue."))},
            {BoardSettingsRules::fontSizePresetList().value(0).toMap().value(QStringLiteral("label")).toString(),
             marked(QStringLiteral("Small"))},
        };
        for (const auto &[shown, expected] : cases)
            QCOMPARE(shown, expected);

        // A fixed moment, zone and locale keep the result independent of the computer's clock and
        // settings: from 10 to 12 March is 2 days.
        const QDateTime now(QDate(2025, 3, 10), QTime(12, 0), QTimeZone::utc());
        const auto due = ReleaseComputations::dueDescription(
            QStringLiteral("2025-03-12"), now, QTimeZone::utc(), QLocale(QLocale::English));
        // Checked before `due` is dereferenced on the next line.
        QVERIFY(due);
        QCOMPARE(due->text, marked(QStringLiteral("due in 2 day(s)")));
    }

    // The English catalogue the app installs at start gives each text that
    // holds a count its singular and its plural (the views' texts under
    // their file's name).
    void catalogueGivesSingularAndPlural_data()
    {
        // QFETCH finds a column by this name and type, so the two must change together.
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        const QString upload = QStringLiteral("Upload %n file(s)");
        const QString chosen = QStringLiteral("%n file(s) chosen");
        QTest::newRow("upload one") << "DetailAttachmentsSection" << upload << 1 << "Upload 1 file";
        QTest::newRow("upload two") << "DetailAttachmentsSection" << upload << 2 << "Upload 2 files";
        // English uses the plural for zero as well.
        QTest::newRow("chosen none") << "FileChooserDialog" << chosen << 0 << "0 files chosen";
        QTest::newRow("chosen one") << "FileChooserDialog" << chosen << 1 << "1 file chosen";
        QTest::newRow("chosen three") << "FileChooserDialog" << chosen << 3 << "3 files chosen";
        QTest::newRow("a day ago") << "IssueDetailFormat" << "%n day(s) ago" << 1 << "1 day ago";
        QTest::newRow("in two days") << "IssueDetailFormat" << "in %n day(s)" << 2 << "in 2 days";
        QTest::newRow("overdue a day") << "ReleaseComputations" << "overdue by %n day(s)" << 1 << "overdue by 1 day";
        QTest::newRow("due in a week") << "ReleaseComputations" << "due in %n day(s)" << 7 << "due in 7 days";
    }

    void catalogueGivesSingularAndPlural()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(int, count);
        QFETCH(QString, shown);
        const TextCatalogue catalogue;
        // Without a catalogue the lookup would fall back to the source text, such as "Upload 1
        // file(s)"; this check names the cause first.
        QVERIFY(catalogue.isInstalled());
        // The count both selects the singular or plural and replaces %n.
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, count), shown);
    }

    // A check over the sources: the first line of each binding of a label,
    // title, placeholder, tooltip or accessible name.
    void qmlViewsShowNoLiteralText()
    {
        // Capture 2 is the value. One opening such as `Label {` may precede the name, but nothing
        // else may, so a declaration like `property string title: "x"` is not matched.
        static const QRegularExpression binding(
            QStringLiteral(R"(^\s*(?:[A-Za-z]+\s*\{\s*)?((?:ToolTip\.)?text|title|placeholderText|label|)"
                           R"(Accessible\.name|Accessible\.description)\s*:\s*(.+)$)"));
        // Collected over all files, so that one failure lists every finding.
        QStringList found;
        QDirIterator files(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/../src"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int read = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
            ++read;
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                ++lineNumber;
                // Statements after the first `;` of a one-line object are
                // bindings of their own.
                for (const QString &statement : line.split(QLatin1Char(';'))) {
                    const QRegularExpressionMatch match = binding.match(statement);
                    if (!match.hasMatch())
                        continue;
                    // The three-argument arg() replaces all places in one pass, so a "%1" inside a
                    // literal is reported as written. The path is cut to what follows the first
                    // "/src/".
                    for (const QString &literal : shownLiterals(match.captured(2)))
                        found.append(QStringLiteral("%1:%2: %3").arg(file.fileName().section(QLatin1String("/src/"), 1),
                                                                     QString::number(lineNumber), literal));
                }
            }
        }
        // A wrong folder would yield no files and so no findings; this keeps such a run from
        // passing.
        QVERIFY(read > 50);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }

    // The check itself: what it finds and what it leaves.
    void literalCheckTellsShownFromUsed_data()
    {
        QTest::addColumn<QString>("value");
        // Here the number of literals expected, not a text.
        QTest::addColumn<int>("shown");
        QTest::newRow("literal") << QStringLiteral(R"("Quit")") << 1;
        QTest::newRow("commented") << QStringLiteral(R"("Quit" // the menu's last entry)") << 1;
        QTest::newRow("looked up") << QStringLiteral(R"(qsTr("Quit"))") << 0;
        QTest::newRow("joined") << QStringLiteral(R"("Tavolin " + Qt.application.version)") << 1;
        QTest::newRow("joined after") << QStringLiteral(R"(name + " issues")") << 1;
        QTest::newRow("choice") << QStringLiteral(R"(busy ? "Saving" : qsTr("Save"))") << 1;
        QTest::newRow("compared") << QStringLiteral(R"(state === "error" ? root.errorText : qsTr("Ready"))") << 0;
        // "HH:mm" follows a comma and the empty string has no letter, so neither counts.
        QTest::newRow("format") << QStringLiteral(R"(visible ? Qt.formatTime(t, "HH:mm") : "")") << 0;
        QTest::newRow("key") << QStringLiteral(R"(form.validationMessage("summary"))") << 0;
    }

    void literalCheckTellsShownFromUsed()
    {
        QFETCH(QString, value);
        QFETCH(int, shown);
        QCOMPARE(shownLiterals(value).size(), shown);
    }
};

// Creates the application object that installing a translator needs.
QTEST_MAIN(TranslationLookupTest)
#include "tst_TranslationLookup.moc"
