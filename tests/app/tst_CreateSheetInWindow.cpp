// The create sheet in the real window, signed in to the sandbox and driven
// with the mouse and keys: its pickers open whole and take the keyboard, a
// message under a field goes once the field is mended, its summary field
// keeps a visible frame in the dark look, Esc closes it as Cancel does,
// both asking first while something is typed, also after a picker closed
// with Esc, and a user field it needs offers no "Unassigned".
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/ThemePalettes.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppCommands.h"
#include "app/AppState.h"
#include "create/CreateIssueViewModel.h"
#include "main/MainViewModel.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

namespace {

// The popup's frame in its window's coordinates.
QRectF popupRect(QObject *popup)
{
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QQuickItem *frame = content ? content->parentItem() : nullptr;
    return frame ? frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())) : QRectF();
}

// Lightness (0–255) of the sheet's pixel at a point of its content.
int lightnessAt(const QImage &image, QQuickWindow *window, QPointF scenePoint)
{
    const qreal ratio = image.width() / qreal(window->width());
    return QColor(image.pixel((scenePoint * ratio).toPoint())).lightness();
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xdb));
    return palette;
}

} // namespace

class CreateSheetInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // A summary the site refuses as too long: the site's message shows at
    // the top of the sheet until the summary is shortened.
    void aRefusedSummaryMessageGoesOnceItIsShortened()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        QQuickItem *summary = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QString(260, QLatin1Char('x')), &sheet, &summary);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QTRY_VERIFY(create && create->isEnabled());
        click(create);
        QQuickItem *problem = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((problem = visibleItem(sheet->contentItem(), QStringLiteral("formError"))),
                                 loadTimeoutMs);
        QVERIFY2(problem->property("text").toString().contains(QStringLiteral("Summary must be less than 255 characters")),
                 qPrintable(problem->property("text").toString()));
        click(summary);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(sheet, Qt::Key_Backspace);
        QTRY_VERIFY(!visibleItem(sheet->contentItem(), QStringLiteral("formError")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // An epic's release notes (a paragraph field) typed on two lines: the
    // site takes them as a document and the issue is created with both.
    void aParagraphFieldIsCreatedAsADocument()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("Harbor 1.2"), &sheet);
        if (QTest::currentTestFailed())
            return;
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        create->setSelectedIssueTypeId(QStringLiteral("10000"));
        QQuickItem *row = nullptr;
        QQuickItem *notes = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = visibleItem(sheet->contentItem(), QStringLiteral("extraField_customfield_10035")))
                                     && (notes = visibleItem(row, QStringLiteral("textAreaControl"))),
                                 loadTimeoutMs);
        settleIntoView(notes);
        click(notes);
        QTRY_VERIFY(notes->hasActiveFocus());
        typeText(sheet, QStringLiteral("Faster start"));
        QTest::keyClick(sheet, Qt::Key_Return);
        typeText(sheet, QStringLiteral("Read-only caches"));
        QTRY_COMPARE(create->form().documentText(QStringLiteral("customfield_10035")),
                     QStringLiteral("Faster start\nRead-only caches"));

        const QStringList before = signedIn.sandbox.site(signedIn.sandbox.cloudId())->rankedKeys(QStringLiteral("HBR"));
        QQuickItem *createButton = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(createButton);
        click(createButton);
        QTRY_VERIFY2_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")),
                                  qPrintable(create ? create->errorText() : QString()), loadTimeoutMs);
        QStringList keys = signedIn.sandbox.site(signedIn.sandbox.cloudId())->rankedKeys(QStringLiteral("HBR"));
        for (const QString &key : before)
            keys.removeAll(key);
        QCOMPARE(keys.size(), 1);
        const QJsonObject stored = signedIn.sandbox.site(signedIn.sandbox.cloudId())->issueJson(keys.first());
        const QJsonArray paragraphs =
            stored.value("fields").toObject().value("customfield_10035").toObject().value("content").toArray();
        QCOMPARE(paragraphs.size(), 2);
        QCOMPARE(paragraphs.at(0)[QStringLiteral("content")][0][QStringLiteral("text")].toString(), QStringLiteral("Faster start"));
        QCOMPARE(paragraphs.at(1)[QStringLiteral("content")][0][QStringLiteral("text")].toString(), QStringLiteral("Read-only caches"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A field the site refuses is named, with the site's words, under that
    // field; the sheet's own message names it too.
    void aRefusedFieldIsNamedBesideIt()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("With a design link"), &sheet);
        if (QTest::currentTestFailed())
            return;
        // A story has the design link.
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        create->setSelectedIssueTypeId(QStringLiteral("10001"));
        QQuickItem *row = nullptr;
        QQuickItem *link = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = visibleItem(sheet->contentItem(), QStringLiteral("extraField_customfield_10038")))
                                     && (link = visibleItem(row, QStringLiteral("textControl"))),
                                 loadTimeoutMs);
        settleIntoView(link);
        click(link);
        typeText(sheet, QStringLiteral("not a link::"));
        QQuickItem *createButton = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(createButton);
        click(createButton);
        QQuickItem *problem = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((problem = visibleItem(row, QStringLiteral("fieldProblem_customfield_10038"))),
                                 loadTimeoutMs);
        QCOMPARE(problem->property("text").toString(), QStringLiteral("Design link: Not a valid URL"));
        // Under the field's own control.
        const QRectF control = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
        const QRectF said = problem->mapRectToScene(QRectF(0, 0, problem->width(), problem->height()));
        QVERIFY(said.top() >= control.bottom() && said.top() - control.bottom() < 40);
        QQuickItem *formError = visibleItem(sheet->contentItem(), QStringLiteral("formError"));
        QVERIFY(formError);
        QCOMPARE(formError->property("text").toString(),
                 QStringLiteral("Failed to create issue: HTTP 400: Design link: Not a valid URL"));

        // Mended, the message goes.
        settleIntoView(link);
        click(link);
        QTest::keySequence(sheet, QKeySequence::SelectAll);
        typeText(sheet, QStringLiteral("https://design.example/x"));
        QTRY_VERIFY(!visibleItem(row, QStringLiteral("fieldProblem_customfield_10038")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The assignee picker of a row near the sheet's foot opens above the
    // row, whole; the parent picker's filter takes the keys typed as it
    // opens.
    void pickersOpenWholeAndTakeTheKeyboard()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("Pickers"), &sheet);
        if (QTest::currentTestFailed())
            return;
        // The lowest user row, with the form scrolled to its foot: the
        // row is too near the sheet's lower edge for the picker below it.
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(sheet->contentItem(), QStringLiteral("userButton")), loadTimeoutMs);
        QQuickItem *scroll = visibleItem(sheet->contentItem(), QStringLiteral("formScroll"));
        QVERIFY(scroll);
        auto *flickable = scroll->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        flickable->setProperty("contentY", qMax<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height()));
        QQuickItem *assignee = nullptr;
        for (QObject *object : allObjects(sheet->contentItem())) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && item->objectName() == QLatin1String("userButton") && item->isVisible()
                && (!assignee || item->mapToScene(QPointF()).y() > assignee->mapToScene(QPointF()).y()))
                assignee = item;
        }
        QVERIFY(assignee);
        // Scrolled back up until the row sits 30 above the sheet's lower edge.
        const qreal roomBelow = sheet->height() - assignee->mapToScene(QPointF(0, assignee->height())).y();
        const qreal contentY = flickable->property("contentY").toReal() - (roomBelow - 30);
        QVERIFY2(contentY >= 0, qPrintable(QString::number(contentY)));
        flickable->setProperty("contentY", contentY);
        QTRY_COMPARE(qRound(sheet->height() - assignee->mapToScene(QPointF(0, assignee->height())).y()), 30);
        click(assignee);
        QObject *users = findByName(assignee, QStringLiteral("userPopover"));
        QVERIFY(users);
        QTRY_VERIFY(users->property("opened").toBool());
        const QRectF shown = popupRect(users);
        QVERIFY2(QRectF(0, 0, sheet->width(), sheet->height()).contains(shown),
                 qPrintable(QStringLiteral("popup at %1,%2 %3×%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        QCOMPARE(users->property("height").toReal(), users->property("implicitHeight").toReal());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!users->property("visible").toBool());

        // A story has a parent row.
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        create->setSelectedIssueTypeId(QStringLiteral("10001"));
        QQuickItem *parentRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((parentRow = visibleItem(sheet->contentItem(), QStringLiteral("extraField_parent"))),
                                 loadTimeoutMs);
        QQuickItem *parentButton = nullptr;
        for (QObject *object : allObjects(parentRow)) {
            if (object->inherits("QQuickAbstractButton") && findByName(object, QStringLiteral("parentPopover")))
                parentButton = qobject_cast<QQuickItem *>(object);
        }
        QVERIFY(parentButton);
        // The row shows before the form has laid it out: wait until it
        // stays put.
        settleIntoView(parentButton);
        click(parentButton);
        QQuickItem *filter = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((filter = visibleItem(sheet->contentItem(), QStringLiteral("parentFilterField"))),
                                 loadTimeoutMs);
        QTRY_VERIFY(filter->hasActiveFocus());
        typeText(sheet, QStringLiteral("hbr"));
        QCOMPARE(filter->property("text").toString(), QStringLiteral("hbr"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // With names far longer than the sheet is wide, the issue type and
    // priority boxes keep to the form's width and cut their names with
    // "…", in the box and in its list; the fields below stay in the form.
    void longNamesKeepToTheSheetsWidth()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::LongText);
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        QQuickItem *summary = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("Long names"), &sheet, &summary);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *scroll = visibleItem(sheet->contentItem(), QStringLiteral("formScroll"));
        QVERIFY(scroll);
        const qreal formRight = scroll->mapToScene(QPointF(scroll->property("leftPadding").toReal()
                                                               + scroll->property("availableWidth").toReal(), 0)).x();
        const auto right = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        QQuickItem *types = nullptr;
        QQuickItem *priorities = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((types = visibleItem(sheet->contentItem(), QStringLiteral("issueTypePicker")))
                                     && (priorities = visibleItem(sheet->contentItem(), QStringLiteral("priorityPicker"))),
                                 loadTimeoutMs);
        QVERIFY2(right(summary) <= formRight + 0.5, qPrintable(QStringLiteral("summary to %1, form to %2").arg(right(summary)).arg(formRight)));
        QTRY_VERIFY2(right(types) <= right(summary) + 0.5 && right(priorities) <= right(summary) + 0.5,
                     qPrintable(QStringLiteral("types to %1, priorities to %2, summary to %3")
                                    .arg(right(types)).arg(right(priorities)).arg(right(summary))));

        // The list's entries are cut too, inside the sheet.
        settleIntoView(types);
        click(types);
        QObject *popup = types->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        int cut = 0;
        for (QObject *object : allObjects(popup->property("contentItem").value<QObject *>())) {
            auto *text = qobject_cast<QQuickItem *>(object);
            if (!text || !text->isVisible() || !text->inherits("QQuickText") || text->property("text").toString().isEmpty())
                continue;
            QVERIFY2(right(text) <= sheet->width(), qPrintable(QString::number(right(text))));
            // A name longer than its entry is cut with "…".
            if (text->implicitWidth() > text->width() + 1) {
                QVERIFY2(text->property("truncated").toBool(), qPrintable(text->property("text").toString().left(40)));
                ++cut;
            }
        }
        QVERIFY(cut > 0);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Esc closes an empty sheet at once. With a summary typed, Esc and
    // Cancel ask first: "Keep Editing" leaves the sheet as it was,
    // "Discard" closes it.
    void escapeAndCancelAskBeforeDiscarding()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        AppCommands *commands = signedIn.app->commands();
        const QString question = QStringLiteral("Discard the new issue?");

        QQuickWindow *sheet = nullptr;
        openCreateSheet(window, QString(), &sheet);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!commands->showCreateIssueSheet());
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QVERIFY(!visibleWindowTitled(question));

        QQuickItem *summary = nullptr;
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        openCreateSheet(window, QStringLiteral("Draft"), &sheet, &summary);
        if (QTest::currentTestFailed())
            return;
        for (const char *how : {"Esc", "Cancel"}) {
            if (qstrcmp(how, "Esc") == 0)
                QTest::keyClick(sheet, Qt::Key_Escape);
            else
                click(visibleItem(sheet->contentItem(), QStringLiteral("cancelButton")));
            QQuickWindow *ask = nullptr;
            QTRY_VERIFY2((ask = visibleWindowTitled(question)), how);
            QVERIFY(QTest::qWaitForWindowExposed(ask));
            QVERIFY(sheet->isVisible());
            click(visibleItem(ask->contentItem(), QStringLiteral("keepEditingButton")));
            QTRY_VERIFY(!visibleWindowTitled(question));
            QVERIFY(sheet->isVisible());
            QVERIFY(commands->showCreateIssueSheet());
            QCOMPARE(summary->property("text").toString(), QStringLiteral("Draft"));
        }
        click(visibleItem(sheet->contentItem(), QStringLiteral("cancelButton")));
        QQuickWindow *ask = nullptr;
        QTRY_VERIFY((ask = visibleWindowTitled(question)));
        QVERIFY(QTest::qWaitForWindowExposed(ask));
        click(visibleItem(ask->contentItem(), QStringLiteral("confirmDiscardButton")));
        QTRY_VERIFY(!commands->showCreateIssueSheet());
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A picker closed with Esc leaves Esc to the sheet: the next Esc does
    // what it does with no picker open (the sheet closes, or asks first
    // once the form holds a change).
    void escapeAfterAPickerClosedWithEscapeReachesTheSheet_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("popupName");
        QTest::addColumn<bool>("story");
        // A button of the section clicked first (the date's grid opens on a date).
        QTest::addColumn<QString>("first");
        // An empty popup name: the section is a combo box with its own popup.
        QTest::newRow("assignee") << QStringLiteral("assigneeSection") << QStringLiteral("userPopover") << false << QString();
        QTest::newRow("issue type") << QStringLiteral("issueTypePicker") << QString() << false << QString();
        QTest::newRow("priority") << QStringLiteral("priorityPicker") << QString() << false << QString();
        QTest::newRow("due date") << QStringLiteral("dueDateSection") << QStringLiteral("datePickerPopup") << false
                                  << QStringLiteral("setDateButton");
        QTest::newRow("parent") << QStringLiteral("extraField_parent") << QStringLiteral("parentPopover") << true << QString();
    }

    void escapeAfterAPickerClosedWithEscapeReachesTheSheet()
    {
        QFETCH(QString, section);
        QFETCH(QString, popupName);
        QFETCH(bool, story);
        QFETCH(QString, first);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        AppCommands *commands = signedIn.app->commands();
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QString(), &sheet);
        if (QTest::currentTestFailed())
            return;
        // The form filled in: its rows stay where they are.
        CreateIssueViewModel *create = signedIn.app->appState()->mainViewModel()->createIssue();
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->hasMetadata(), loadTimeoutMs);
        if (story)
            create->setSelectedIssueTypeId(QStringLiteral("10001"));
        QQuickItem *place = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((place = visibleItem(sheet->contentItem(), section)), loadTimeoutMs);
        if (!first.isEmpty()) {
            QQuickItem *button = visibleItem(place, first);
            QVERIFY(button);
            settleIntoView(button);
            click(button);
        }
        QObject *popup = popupName.isEmpty() ? place->property("popup").value<QObject *>() : findByName(place, popupName);
        QVERIFY(popup);
        auto *opener = popupName.isEmpty() ? place : popup->property("parent").value<QQuickItem *>();
        QVERIFY(opener);
        QTRY_VERIFY(opener->isVisible());
        settleIntoView(opener);
        click(opener);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(sheet->isVisible());

        const QString question = QStringLiteral("Discard the new issue?");
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!commands->showCreateIssueSheet() || visibleWindowTitled(question));
        if (QQuickWindow *ask = visibleWindowTitled(question)) {
            QVERIFY(QTest::qWaitForWindowExposed(ask));
            click(visibleItem(ask->contentItem(), QStringLiteral("confirmDiscardButton")));
            QTRY_VERIFY(!commands->showCreateIssueSheet());
        }
        QTRY_VERIFY(!visibleWindowTitled(QStringLiteral("Create Issue")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The reporter, which the issue needs, is picked among the users only;
    // the assignee, which it may go without, can be left unassigned.
    void aRequiredUserFieldOffersNoUnassigned()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QStringLiteral("Reporter"), &sheet);
        if (QTest::currentTestFailed())
            return;
        struct Row
        {
            const char *name;
            bool offersUnassigned;
        };
        for (const Row &row : {Row{"extraField_reporter", false}, Row{"assigneeSection", true}}) {
            QQuickItem *section = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((section = visibleItem(sheet->contentItem(), QLatin1String(row.name))),
                                     loadTimeoutMs);
            QQuickItem *button = visibleItem(section, QStringLiteral("userButton"));
            QVERIFY2(button, row.name);
            settleIntoView(button);
            click(button);
            QObject *popup = findByName(button, QStringLiteral("userPopover"));
            QVERIFY(popup);
            QTRY_VERIFY2(popup->property("opened").toBool(), row.name);
            QTRY_VERIFY(visibleItem(sheet->contentItem(), QStringLiteral("userList")));
            QCOMPARE(bool(visibleItem(sheet->contentItem(), QStringLiteral("unassignRow"))), row.offersUnassigned);
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("visible").toBool());
            // The pop-up took Esc: the sheet stays.
            QVERIFY(sheet->isVisible());
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // In the dark look the summary field's frame stands out from the
    // window around it, and the reporter's picture shows round.
    void theSummaryFrameShowsInTheDarkLook()
    {
        const QPalette saved = QGuiApplication::palette();
        QGuiApplication::setPalette(darkPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *sheet = nullptr;
        QQuickItem *summary = nullptr;
        openCreateSheet(signedIn.app->mainWindow(), QString(), &sheet, &summary);
        if (QTest::currentTestFailed())
            return;
        // Away from the field: its frame is drawn as at rest.
        summary->setFocus(false);
        QTRY_VERIFY(!summary->hasActiveFocus());
        QImage image;
        QTRY_VERIFY(!(image = sheet->grabWindow()).isNull());
        const QPointF middleLeft = summary->mapToScene(QPointF(0, summary->height() / 2));
        int frame = 0;
        for (int dx = -1; dx <= 1; ++dx)
            frame = qMax(frame, lightnessAt(image, sheet, middleLeft + QPointF(dx, 0)));
        const int around = lightnessAt(image, sheet, middleLeft - QPointF(5, 0));
        const int inside = lightnessAt(image, sheet, summary->mapToScene(QPointF(3, 3)));
        QVERIFY2(frame - around >= 40 && frame - inside >= 40,
                 qPrintable(QStringLiteral("frame %1, window %2, field %3").arg(frame).arg(around).arg(inside)));

        // The reporter's picture (the user signed in) sits round on its
        // row: the corners of its square show the row's ground, not the
        // picture's light background.
        QQuickItem *reporter = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reporter = visibleItem(sheet->contentItem(), QStringLiteral("extraField_reporter"))),
                                 loadTimeoutMs);
        QQuickItem *avatar = nullptr;
        QQuickItem *picture = nullptr;
        for (QObject *object : allObjects(reporter)) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && !avatar && QByteArray(item->metaObject()->className()).startsWith("CreateUserAvatar"))
                avatar = item;
            if (item && avatar && item->parentItem() == avatar && item->inherits("QQuickImage"))
                picture = item;
        }
        QVERIFY(avatar && picture);
        settleIntoView(avatar);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1 /* Image.Ready */, loadTimeoutMs);
        const auto cornerProblem = [&]() -> QString {
            const QImage grabbed = sheet->grabWindow();
            const QRectF place = avatar->mapRectToScene(QRectF(0, 0, avatar->width(), avatar->height()));
            const qreal ratio = grabbed.width() / qreal(sheet->width());
            const auto colourAt = [&](QPointF at) { return QColor(grabbed.pixel((at * ratio).toPoint())); };
            const QColor ground = colourAt(QPointF(place.left() - 3, place.center().y()));
            for (const QPointF corner : {place.topLeft() + QPointF(1, 1), place.bottomRight() - QPointF(2, 2)}) {
                const QColor seen = colourAt(corner);
                if (contrastRatio(seen, ground) > 1.2)
                    return QStringLiteral("corner %1 on a row of %2").arg(seen.name(), ground.name());
            }
            return {};
        };
        QString corner;
        QTRY_VERIFY2((corner = cornerProblem()).isEmpty(), qPrintable(corner));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(CreateSheetInWindowTest)
#include "tst_CreateSheetInWindow.moc"
