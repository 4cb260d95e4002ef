// The detail panel loaded headless over a view model with scripted
// services: its four states, editing by double click only (the description
// opens the rich-text editor), the description and comments drawn as rich
// text, the Save and Cancel buttons while saving, the pickers, the delete and
// archive dialogs, the rows the card settings hide, and the top bar that
// stays in view while the content scrolls.
#include "support/QmlViewLoader.h"
#include "support/QuickItems.h"
#include "support/TaskRunner.h"
#include "support/WebEngineTestMain.h"
#include "DetailTestFakes.h"

#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailFormat.h"
#include "detail/IssueDetailViewModel.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using Field = IssueDetailViewModel::EditingField;

namespace {

// A document of one paragraph with a bold word: rich text, not a string.
ADFDocument richText(const QString &text)
{
    // The argument becomes the first run and a bold "now" the second, so "Steps to reproduce" is
    // drawn as "Steps to reproduce now". The text goes into the JSON as it is: quotes or
    // backslashes in it would break the document.
    return decodeJson<ADFDocument>(QStringLiteral(R"({"type":"doc","version":1,"content":[{"type":"paragraph",)"
                                                  R"("content":[{"type":"text","text":"%1 "},)"
                                                  R"({"type":"text","text":"now","marks":[{"type":"strong"}]}]}]})")
                                       .arg(text)
                                       .toUtf8());
}

// The attributes of every "mention" node of an ADF document, in order.
QList<QJsonObject> mentionAttrs(const QJsonObject &node)
{
    // Walks depth first, so mentions come out in reading order. A node without "content" gives an
    // empty array and ends the recursion, and an empty object gives an empty list.
    QList<QJsonObject> found;
    if (node.value(QLatin1String("type")).toString() == QLatin1String("mention"))
        found.append(node.value(QLatin1String("attrs")).toObject());
    for (const QJsonValue &child : node.value(QLatin1String("content")).toArray())
        found += mentionAttrs(child.toObject());
    return found;
}

// The text of the rendered runs under an item, in order.
QString renderedText(QQuickItem *root)
{
    // Runs are joined without a separator, since each run carries its own spaces. isVisible() is
    // false for an item inside a hidden parent, so a hidden subtree adds nothing even though it is
    // walked. A null root gives an empty text, which lets a comparison fail instead of crashing
    // while the item does not exist yet.
    QString text;
    if (!root)
        return text;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == QLatin1String("adfText") && child->isVisible())
            text += child->property("text").toString();
        text += renderedText(child);
    }
    return text;
}

// The view model and its scripted services come from the base, so they are built before the
// members here and outlive them. `root` is declared last and therefore destroyed first, before the
// window it is shown in and the loader that made it. Tests change the scripted replies between
// construction and load().
struct Panel : DetailViewModelFixture
{
    QmlViewLoader loader;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    Panel()
    {
        JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First"));
        issue.mutableFields().labels = QList<QString>{QStringLiteral("backend")};
        issue.mutableFields().description = richText(QStringLiteral("Steps to reproduce"));
        // Inserting for a key again replaces its reply, so a test that wants another PRJ-1 inserts
        // its own before load().
        issues.issueReplies.forArgument.insert(issue.key(), {issue});
        JiraComment plain;
        plain.id = QStringLiteral("c1");
        plain.body = richText(QStringLiteral("Looks good to me"));
        // This comment has only the plain text and no document as its body. Together with "c1" it
        // gives the count of 2 that several tests wait for, and the one row without a body.
        JiraComment bodiless;
        bodiless.id = QStringLiteral("c2");
        bodiless.bodyPlain = QStringLiteral("sent as plain text");
        comments.commentReplies.forArgument.insert(issue.key(), {{plain, bodiless}});
        JiraUser ann{QStringLiteral("u1"), QStringLiteral("Ann Lee")};
        users.assignableReplies.standing.value = {ann};
        window.resize(520, 900);
    }

    // Shows the view for a key, or for none when the key is empty. The assignee row is on in every
    // test, while labels, fix versions, story points and due date follow `showOptionalRows`. False
    // means that the QML gave no item or that the window was not exposed in time.
    bool load(const QString &key, bool showOptionalRows = false)
    {
        root = loader.load(QStringLiteral("detail/qml/IssueDetailView.qml"),
                           {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)},
                            {QStringLiteral("issueKey"), key},
                            {QStringLiteral("siteUrl"), QStringLiteral("https://example.atlassian.net/")},
                            {QStringLiteral("apiClient"), QVariant::fromValue<QObject *>(nullptr)},
                            {QStringLiteral("userService"), QVariant::fromValue<QObject *>(&users)},
                            {QStringLiteral("editorPages"), QVariant::fromValue<QObject *>(nullptr)},
                            {QStringLiteral("showAssignee"), true},
                            {QStringLiteral("showLabels"), showOptionalRows},
                            {QStringLiteral("showFixVersion"), showOptionalRows},
                            {QStringLiteral("showStoryPoints"), showOptionalRows},
                            {QStringLiteral("showDueDate"), showOptionalRows}});
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (!item)
            return false;
        // This sets only the visual parent; `root` still owns the item. The size is taken once, so
        // a test that wants a smaller panel resizes the window before load(), and resizing it
        // afterwards leaves the panel as it is.
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QQuickItem *item() const { return qobject_cast<QQuickItem *>(root.get()); }
    QString state() const { return root->property("panelState").toString(); }
    IssueDetailController *controller() const
    {
        return root->property("controller").value<IssueDetailController *>();
    }
    // Looks through the panel's object tree first and the window's afterwards. An object of that
    // name but another type is passed over. Null means there is none, which tests use to prove
    // that an editor was closed; a hidden item is found all the same, so being shown needs
    // isShown().
    template<class T = QQuickItem>
    T *find(const char *name) const
    {
        // Popups and dialogs keep their content outside the item tree.
        if (auto *found = root->findChild<T *>(QLatin1String(name)))
            return found;
        for (QObject *object : window.contentItem()->findChildren<QObject *>()) {
            if (object->objectName() == QLatin1String(name)) {
                if (auto *typed = qobject_cast<T *>(object))
                    return typed;
            }
        }
        return nullptr;
    }
    // Null counts as not shown, so one check covers an editor that was destroyed and one that is
    // merely hidden.
    bool isShown(QQuickItem *item) const { return item && item->isVisible(); }

    void click(QQuickItem *target, int count = 1)
    {
        // The click lands on the centre in window coordinates, so the target needs its size first:
        // an item not laid out yet would be clicked at its top left corner. Tests therefore wait
        // for a width or height where the item may be new.
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        if (count == 2)
            QTest::mouseDClick(&window, Qt::LeftButton, {}, centre);
        else
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
    }
};

} // namespace

// Each test builds its own Panel and so starts from fresh services, drafts and window. Loading and
// popups take turns of the event loop, hence QTRY_ for what comes about and a plain check for what
// must already hold at that moment. The closing warnings check catches QML errors that change
// nothing the test compares.
class tst_IssueDetailView : public QObject
{
    Q_OBJECT

private slots:
    void fourStates();
    void doubleClickStartsEditing();
    void richTextDescriptionAndComments();
    void commentTimesFollowTheClock();
    void saveAndCancelWaitForTheSave();
    void leftEditsWaitWithTheirIssue();
    void pencilOpensTheDescriptionEditor();
    void assigneePicker();
    void pickerListsEndWithTheirLastRow();
    void fieldEditorsShowTheirLabelOnce();
    void deleteAndArchiveDialogs();
    void cardSettingsHideRows();
    void fieldsShowWhatTheIssueHolds_data();
    void fieldsShowWhatTheIssueHolds();
    void versionEditorOffersOpenVersions();
    void topBarStaysInViewAndTheComposerScrollsFullyIn();
    void headerAndPickersShowIcons();
    void popoverHidesTheTooltipItOpenedUnder();
    void replyBringsTheComposerIntoView();
    void mentionsInTheDescriptionEditor();
};

void tst_IssueDetailView::fourStates()
{
    Panel panel;
    QVERIFY(panel.load(QString()));
    QML_VERIFY_NO_WARNINGS(panel.loader);
    QCOMPARE(panel.state(), QStringLiteral("empty"));

    // The gate holds the failing reply back, so "loading" can be seen for certain; once released,
    // the same reply leads to "error".
    const GatePtr gate = makeGate();
    panel.issues.issueReplies.queued.append({{}, QStringLiteral("The issue does not exist"), gate});
    panel.root->setProperty("issueKey", QStringLiteral("PRJ-9"));
    // Compared without waiting: the panel must leave "empty" as soon as the key changes, not when
    // the reply comes.
    QCOMPARE(panel.state(), QStringLiteral("loading"));
    gate->release();
    QTRY_COMPARE(panel.state(), QStringLiteral("error"));

    // Going on from the failed PRJ-9 also shows that an error does not stick to the panel once
    // another issue loads.
    panel.root->setProperty("issueKey", QStringLiteral("PRJ-1"));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QVERIFY(panel.isShown(panel.find("issueContent")));
    QVERIFY(!panel.isShown(panel.find("stateView")));
    QML_VERIFY_NO_WARNINGS(panel.loader);

    // A re-fetch of the shown issue keeps it on screen.
    auto refetch = panel.viewModel.refreshIssue(QStringLiteral("PRJ-1"));
    // Compared before the refresh is awaited. A panel that went back to "loading" for every read
    // would blank the issue the user is reading.
    QCOMPARE(panel.state(), QStringLiteral("issue"));
    await(std::move(refetch));
}

void tst_IssueDetailView::doubleClickStartsEditing()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QQuickItem *summary = panel.find("summaryText");
    QVERIFY(summary);
    // click() aims at the middle of the item, so the text has to be laid out first.
    QTRY_VERIFY(summary->height() > 0);
    panel.click(summary);
    QTest::qWait(400); // longer than a double click: the single click alone starts no edit
    // Checked after the wait, when a click that might still have become a double click has been
    // settled as a single one.
    QCOMPARE(panel.viewModel.fieldEdits()->editingField(), std::nullopt);
    panel.click(summary, 2);
    QTRY_COMPARE(panel.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QVERIFY(panel.find("summaryEditor"));

    // A double click on the description's rendered text opens the rich-text
    // editor over the whole document.
    panel.viewModel.fieldEdits()->setEditingField(std::nullopt);
    // The summary's editing was ended first, so the description's field below can only come from
    // the double click on its own text.
    QQuickItem *description = panel.find("descriptionRead");
    QVERIFY(description);
    QTRY_VERIFY(description->isVisible() && description->height() > 0);
    auto *text = qobject_cast<QQuickItem *>(findByName(description, QStringLiteral("adfText")));
    QVERIFY(text);
    panel.click(text, 2);
    QTRY_COMPARE(panel.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QTRY_VERIFY(panel.find("descriptionEditor"));
    // The read view and the editor take turns: with both shown the description would stand there
    // twice.
    QVERIFY(!description->isVisible());
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::richTextDescriptionAndComments()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QTRY_COMPARE(panel.viewModel.commentThread()->commentCount(), 2);
    QTRY_COMPARE(renderedText(panel.find("descriptionRead")), QStringLiteral("Steps to reproduce now"));

    QQuickItem *rows = panel.find("commentRows");
    QVERIFY(rows);
    // Rows are delegates: only in the visual tree, beside the repeater.
    QList<QQuickItem *> bodies;
    QList<QQuickItem *> empties;
    // The delegates are siblings of the repeater, so they are reached through its parent. Other
    // children of that parent, the repeater among them, have no `hasBody` property and are
    // skipped.
    for (QQuickItem *row : rows->parentItem()->childItems()) {
        if (!row->property("hasBody").isValid())
            continue;
        auto *body = qobject_cast<QQuickItem *>(findByName(row, QStringLiteral("commentBody")));
        QVERIFY(body);
        (row->property("hasBody").toBool() ? bodies : empties).append(body);
    }
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(empties.size(), 1);
    QVERIFY(bodies.first()->isVisible());
    QCOMPARE(renderedText(bodies.first()), QStringLiteral("Looks good to me now"));
    // A body that came as plain text shows as an empty comment.
    QVERIFY(!empties.first()->isVisible());
    // Comment cards stand 12 points apart.
    QQuickItem *firstRow = bodies.first()->parentItem();
    // The body may sit several levels deep in its card, so this climbs to the item that carries
    // `hasBody`, which is the row. The rows follow the reply's order: "c1", with a body, stands
    // above "c2", without one.
    while (firstRow && !firstRow->property("hasBody").isValid())
        firstRow = firstRow->parentItem();
    QQuickItem *secondRow = empties.first()->parentItem();
    while (secondRow && !secondRow->property("hasBody").isValid())
        secondRow = secondRow->parentItem();
    QVERIFY(firstRow && secondRow);
    // The top of the second card less the bottom of the first is the bare gap, whatever height the
    // first card's text gives it.
    QCOMPARE(secondRow->y() - (firstRow->y() + firstRow->height()), 12.0);
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// "0 sec. ago" moves on while the panel stays open.
void tst_IssueDetailView::commentTimesFollowTheClock()
{
    Panel panel;
    JiraComment fresh;
    fresh.id = QStringLiteral("c3");
    fresh.body = richText(QStringLiteral("Just written"));
    // The time is taken in UTC and written with a matching +0000, so the comment is seconds old in
    // whatever zone the test runs. An offset that did not match would make it hours old or put it
    // in the future.
    fresh.created = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+0000"));
    panel.comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-1"), {{fresh}});
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.viewModel.commentThread()->commentCount(), 1);
    QQuickItem *time = nullptr;
    // The row exists only once the comments have arrived, so the item is looked up again at each
    // try and kept in `time` when found.
    QTRY_VERIFY((time = qobject_cast<QQuickItem *>(findByName(panel.root.get(), QStringLiteral("commentTime"))))
                && time->isVisible());
    const QString first = time->property("text").toString();
    QVERIFY2(first.endsWith(QLatin1String(" sec. ago")), qPrintable(first));
    // The text counts seconds, so three seconds leave room for more than one step even on a slow
    // machine. The check after it makes sure that the number moved on and not the wording.
    QTRY_VERIFY_WITH_TIMEOUT(time->property("text").toString() != first, 3000);
    QVERIFY(time->property("text").toString().endsWith(QLatin1String(" sec. ago")));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::saveAndCancelWaitForTheSave()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    panel.viewModel.startEditing(Field::Summary);
    panel.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr gate = makeGate();
    // An empty error means the save succeeds; the gate keeps it on its way until the buttons have
    // been looked at.
    panel.issues.updateReplies.queued.append({{}, gate});
    QQuickItem *field = panel.find("summaryField");
    // Other fields have buttons of the same names, so the search starts at the summary's own field
    // and not at the panel.
    auto buttons = field->findChildren<QQuickItem *>();
    QQuickItem *save = nullptr;
    QQuickItem *cancel = nullptr;
    for (QQuickItem *b : buttons) {
        if (b->objectName() == QLatin1String("saveButton"))
            save = b;
        if (b->objectName() == QLatin1String("cancelButton"))
            cancel = b;
    }
    QVERIFY(save && cancel);
    QTRY_VERIFY(save->isVisible());
    QVERIFY(save->isEnabled() && cancel->isEnabled());
    panel.click(save);
    QTRY_VERIFY(panel.viewModel.fieldEdits()->isSaving());
    // Both buttons are off while the save is out: a second Save would send the change twice, and a
    // Cancel would drop a draft that is already being written.
    QVERIFY(!save->isEnabled());
    QVERIFY(!cancel->isEnabled());
    gate->release();
    QTRY_VERIFY(!panel.viewModel.fieldEdits()->isSaving());
    // Comparing the whole list shows that one request went out and that it carries the changed
    // field alone, not the rest of the issue.
    QCOMPARE(panel.issues.updateBodies, QStringList{QStringLiteral(R"(PRJ-1 {"fields":{"summary":"Renamed"}})")});
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::leftEditsWaitWithTheirIssue()
{
    Panel panel;
    // The fixture scripts only PRJ-1, so the issue the user goes to needs a reply of its own.
    panel.issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"), QStringLiteral("Second"))});
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));

    // The description is changed in its editor, then the summary is
    // double-clicked: the editor closes, the change waits.
    panel.controller()->beginEditing(IssueFieldEdits::EditingField::Description);
    QTRY_VERIFY(panel.find("descriptionEditor"));
    // Drawn, this would read "Changed steps now". It differs from the loaded text, so the checks
    // below can tell the waiting draft from what the site holds.
    const ADFDocument changed = richText(QStringLiteral("Changed steps"));
    panel.viewModel.fieldEdits()->descriptionDraft()->setDocument(changed); // as the editor writes its edits
    QQuickItem *summary = panel.find("summaryText");
    QTRY_VERIFY(panel.isShown(summary) && summary->height() > 0);
    panel.click(summary, 2);
    QTRY_COMPARE(panel.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QTRY_VERIFY(!panel.find("descriptionEditor"));
    QTRY_VERIFY(panel.isShown(panel.find("descriptionDraftNote")));
    // The read view goes on showing the site's text; the note is what tells the user that a change
    // waits. Showing the draft here would pass it off as saved.
    QCOMPARE(renderedText(panel.find("descriptionRead")), QStringLiteral("Steps to reproduce now"));

    // A summary save fails; another card is chosen: its panel shows no
    // banner and no editor. Back on the first issue, both return.
    QVERIFY(panel.find("summaryEditor"));
    panel.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    // A text in the error's place makes this save fail, which leaves "Renamed" as a draft with its
    // editor open and the banner up.
    panel.issues.updateReplies.queued.append({QStringLiteral("Field 'summary' cannot be set.")});
    panel.controller()->save(IssueFieldEdits::EditingField::Summary);
    QTRY_VERIFY(panel.isShown(panel.find("saveErrorBanner")));
    panel.root->setProperty("issueKey", QStringLiteral("PRJ-2"));
    // The key is waited for before the state, because the state may still read "issue" from the
    // one being left.
    QTRY_VERIFY(panel.viewModel.issue() && panel.viewModel.issue()->key() == QStringLiteral("PRJ-2"));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    // The banner, the editor and the note belong to PRJ-1. Shown here they would seem to speak of
    // PRJ-2, and a save could write one issue's text to the other.
    QVERIFY(!panel.isShown(panel.find("saveErrorBanner")));
    QVERIFY(!panel.isShown(panel.find("summaryEditor")));
    QVERIFY(!panel.isShown(panel.find("descriptionDraftNote")));

    panel.root->setProperty("issueKey", QStringLiteral("PRJ-1"));
    QTRY_VERIFY(panel.viewModel.issue() && panel.viewModel.issue()->key() == QStringLiteral("PRJ-1"));
    QTRY_VERIFY(panel.isShown(panel.find("saveErrorBanner")));
    QTRY_VERIFY(panel.isShown(panel.find("summaryEditor")));
    // The editor returns with what the user typed and not with "First", the summary the issue was
    // loaded with.
    QCOMPARE(panel.find("summaryEditor")->property("text").toString(), QStringLiteral("Renamed"));
    QVERIFY(panel.isShown(panel.find("descriptionDraftNote")));

    // The description's editor opens with the change.
    QVERIFY(panel.isShown(panel.find("editDescriptionButton")));
    panel.controller()->beginEditing(IssueFieldEdits::EditingField::Description);
    QTRY_COMPARE(panel.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QTRY_VERIFY(panel.find("descriptionEditor"));
    // The whole document is compared, so the bold run has to survive the trip to the other issue
    // and back too.
    QCOMPARE(panel.viewModel.fieldEdits()->draftDescription(), std::optional<ADFDocument>(changed));
    // The parts are now swapped: with the description's editor open it is the unsaved summary that
    // waits, so the note shows on the summary's field.
    QVERIFY(panel.isShown(panel.find("summaryField")->findChild<QQuickItem *>(QStringLiteral("draftNote"))));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::pencilOpensTheDescriptionEditor()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QQuickItem *pencil = panel.find("editDescriptionButton");
    QVERIFY(pencil);
    // The pencil starts the edit with one click, where the text itself needs two, so it has to be
    // on screen with a size before the click.
    QTRY_VERIFY(pencil->isVisible() && pencil->width() > 0);
    panel.click(pencil);
    QTRY_COMPARE(panel.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QTRY_VERIFY(panel.find("descriptionEditor"));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::assigneePicker()
{
    Panel panel;
    // Leaves an old query in the view model before the panel exists, so that the empty field
    // checked below proves that opening the picker clears it.
    panel.viewModel.setUserSearchQuery(QStringLiteral("an"));
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QQuickItem *button = panel.find("assigneeButton");
    QVERIFY(button);
    panel.click(button);
    QTRY_VERIFY(panel.controller()->showAssigneePopover());
    // This list comes from the issue's assignable users, Ann Lee in the fixture, and not from a
    // search; the picker thus has a row to offer before anything is typed.
    QTRY_COMPARE(panel.viewModel.assignableUsers().size(), 1);
    QQuickItem *search = panel.find("assigneeSearch");
    QVERIFY(search);
    QTRY_VERIFY(search->isVisible());
    // The picker opens with an empty search (not one typed before), which
    // asks for nothing; the field has the keys, so typing goes there at once.
    QCOMPARE(search->property("text").toString(), QString());
    QVERIFY(panel.users.searchCalls.isEmpty());
    QTRY_VERIFY(search->hasActiveFocus());
    QTest::keyClick(&panel.window, Qt::Key_N);
    // The list is compared whole: one key gives one search for "n", and neither the old "an" nor
    // an empty query was sent.
    QTRY_COMPARE(panel.users.searchCalls, QStringList{QStringLiteral("n")});

    // Escape closes it; a second click on the button closes it too.
    auto *popover = panel.find<QObject>("assigneePopover");
    QVERIFY(popover);
    QTest::keyClick(&panel.window, Qt::Key_Escape);
    QTRY_VERIFY(!panel.controller()->showAssigneePopover());
    QTRY_VERIFY(!popover->property("visible").toBool());
    panel.click(button);
    QTRY_VERIFY(popover->property("opened").toBool());
    // This click lies outside the popover and on its opener at once. The flag is checked without
    // waiting, because a popover that closed on the press could be opened again by the same click.
    panel.click(button);
    QVERIFY(!panel.controller()->showAssigneePopover());
    QTRY_VERIFY(!popover->property("visible").toBool());

    panel.click(button);
    QTRY_VERIFY(popover->property("opened").toBool());
    QQuickItem *unassign = panel.find("unassignRow");
    QVERIFY(unassign);
    panel.click(unassign);
    QTRY_VERIFY(!panel.controller()->showAssigneePopover());
    // Taking the assignee away has to send an explicit null; leaving the field out of the request
    // would leave the assignee as it was. A single body also shows that the earlier openings and
    // closings saved nothing.
    QTRY_COMPARE(panel.issues.updateBodies, QStringList{QStringLiteral(R"(PRJ-1 {"fields":{"assignee":null}})")});
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// A short list takes only the height of its rows, a long one scrolls in the
// popover's largest size.
void tst_IssueDetailView::pickerListsEndWithTheirLastRow()
{
    // Two rows fit well below the largest height and thirty do not, so the two runs cover both
    // ways the list gets its size.
    for (int count : {2, 30}) {
        Panel panel;
        for (int i = 1; i <= count; ++i) {
            panel.projects.priorityReplies.standing.value.append(JiraPriority{QString::number(i), QStringLiteral("Priority %1").arg(i)});
            JiraIssueType type;
            type.id = QString::number(i);
            type.name = QStringLiteral("Type %1").arg(i);
            JiraProject &project = panel.projects.projectReplies.standing.value;
            // The project's types are optional: value_or starts from an empty list the first time
            // and from the types so far afterwards, and the longer list is stored back.
            project.issueTypes = project.issueTypes.value_or(QList<JiraIssueType>()) << type;
        }
        QVERIFY(panel.load(QStringLiteral("PRJ-1")));
        QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
        // The last value is the popover's largest height in pixels. Spelling out the first tuple
        // fixes the type of the entries, with the names as plain character pointers although they
        // differ in length.
        for (const auto &[buttonName, popoverName, largest] :
             {std::tuple{"priorityButton", "priorityPopover", 250.0}, {"issueTypeButton", "issueTypePopover", 260.0}}) {
            panel.click(panel.find(buttonName));
            auto *popover = panel.find<QObject>(popoverName);
            QVERIFY(popover);
            QTRY_VERIFY(popover->property("opened").toBool());
            QQuickItem *list = nullptr;
            // Both popovers name their list "pickerList", so the search stays inside this
            // popover's content; one across the window could return the other's list.
            for (QObject *object : allObjects(popover->property("contentItem").value<QQuickItem *>())) {
                if (object->objectName() == QLatin1String("pickerList"))
                    list = qobject_cast<QQuickItem *>(object);
            }
            QVERIFY(list);
            QTRY_COMPARE(list->property("count").toInt(), count);
            // contentHeight is what the rows need together and height is what the list is given.
            // They are equal for two rows, while for thirty the list is shorter than its rows and
            // the rest is reached by scrolling.
            const qreal rows = list->property("contentHeight").toReal();
            if (count == 2) {
                QTRY_COMPARE(list->height(), rows);
                QVERIFY(popover->property("height").toReal() < largest);
            } else {
                QTRY_COMPARE(popover->property("height").toReal(), largest);
                QVERIFY(list->height() < rows);
            }
            // The popover is closed before the next button is clicked, since an open one could
            // take that click as one outside itself.
            QTest::keyClick(&panel.window, Qt::Key_Escape);
            QTRY_VERIFY(!popover->property("visible").toBool());
        }
        QML_VERIFY_NO_WARNINGS(panel.loader);
    }
}

// In edit mode a field's name stays above the editor, once.
void tst_IssueDetailView::fieldEditorsShowTheirLabelOnce()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1"), true));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    for (const auto &[fieldName, field, label] :
         {std::tuple{"storyPointsField", Field::StoryPoints, QStringLiteral("Story Points")},
          {"dueDateField", Field::DueDate, QStringLiteral("Due Date")}}) {
        // Story points are still being edited when the loop turns to the due date, so the second
        // pass also moves from one open editor to another.
        panel.viewModel.startEditing(field);
        QQuickItem *row = panel.find(fieldName);
        QVERIFY(row);
        // The visible Save button marks that the row has changed to its editor. Counting earlier
        // could find the label of the read view and pass by mistake.
        QTRY_VERIFY(row->findChild<QQuickItem *>(QStringLiteral("saveButton"))->isVisible());
        int shown = 0;
        for (QObject *object : allObjects(row)) {
            auto *item = qobject_cast<QQuickItem *>(object);
            // Only visible text items with exactly the label count: 0 would mean that the name
            // vanished with the read view, 2 that the editor draws it again. An input that
            // happened to hold the same text is no QQuickText and is not counted.
            if (item && item->isVisible() && item->inherits("QQuickText") && item->property("text") == label)
                ++shown;
        }
        QCOMPARE(shown, 1);
    }
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::deleteAndArchiveDialogs()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    IssueDetailController *controller = panel.controller();

    QObject *deleteDialog = panel.find<QObject>("deleteDialog");
    QObject *archiveDialog = panel.find<QObject>("archiveDialog");
    QVERIFY(deleteDialog && archiveDialog);
    QCOMPARE(deleteDialog->property("title").toString(), QStringLiteral("Delete PRJ-1?"));
    QCOMPARE(archiveDialog->property("title").toString(), QStringLiteral("Archive PRJ-1?"));

    // The panel beside a board, as in the main window.
    panel.window.resize(1000, 900);
    // The panel keeps the 520 pixels it got in load() and, moved to 480, fills the right side up
    // to 1000. The window's middle is then at 500 and the panel's at 740, so a dialog centred on
    // the panel cannot pass for one centred on the window.
    QTRY_COMPARE(panel.window.contentItem()->width(), 1000.0);
    panel.item()->setX(480);
    controller->setShowDeleteConfirmation(true);
    QTRY_VERIFY(deleteDialog->property("opened").toBool());
    // In the middle of the window, whatever part of it the panel takes; Delete in red.
    auto *dialogItem = deleteDialog->property("contentItem").value<QQuickItem *>()->parentItem();
    // The content item leaves out the title, the buttons and the padding, so its middle is not the
    // dialog's. The popup item above it is the whole frame, and that is what is measured.
    while (dialogItem && !dialogItem->inherits("QQuickPopupItem"))
        dialogItem = dialogItem->parentItem();
    QVERIFY(dialogItem);
    const QPointF dialogCentre = dialogItem->mapToScene(QPointF(dialogItem->width() / 2, dialogItem->height() / 2));
    // One pixel of play allows for an odd width or height, whose half is not a whole pixel.
    QVERIFY2(std::abs(dialogCentre.x() - panel.window.width() / 2.0) <= 1
                 && std::abs(dialogCentre.y() - panel.window.height() / 2.0) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(dialogCentre.x()).arg(dialogCentre.y())));
    QQuickItem *confirm = panel.find("confirmDeleteButton");
    QVERIFY(confirm);
    // Four pixels in from the left edge, at half height, the pixel shows the button's face and not
    // its text.
    const QColor face = panel.window.grabWindow().pixelColor(
        confirm->mapToScene(QPointF(4, confirm->height() / 2)).toPoint());
    // Red lies at both ends of the hue circle, so hues below 0.05 and above 0.95 both count. A
    // grey has no hue and gives -1, which the first test rules out, and the saturation rules out a
    // pale tint.
    QVERIFY2(face.hueF() >= 0 && (face.hueF() < 0.05 || face.hueF() > 0.95) && face.saturationF() > 0.4,
             qPrintable(face.name()));
    QQuickItem *cancel = panel.find("cancelDeleteButton");
    QVERIFY(cancel);
    panel.click(cancel);
    QTRY_VERIFY(!controller->showDeleteConfirmation());
    controller->setShowArchiveConfirmation(true);
    QTRY_VERIFY(archiveDialog->property("opened").toBool());
    panel.click(panel.find("cancelArchiveButton"));
    QTRY_VERIFY(!controller->showArchiveConfirmation());
    // Both dialogs were opened and cancelled by now, so a call in either list would mean that
    // asking alone had removed the issue.
    QVERIFY(panel.issues.deleteCalls.isEmpty());
    QVERIFY(panel.issues.archiveCalls.isEmpty());

    // Confirming sends the removal; the actions menu waits for it.
    const GatePtr gate = makeGate();
    // The delete succeeds but is held at the gate, so the time while it is on its way can be
    // looked at.
    panel.issues.deleteReplies.queued.append({{}, gate});
    controller->setShowDeleteConfirmation(true);
    QTRY_VERIFY(deleteDialog->property("opened").toBool());
    panel.click(panel.find("confirmDeleteButton"));
    QTRY_COMPARE(panel.issues.deleteCalls, QStringList{QStringLiteral("PRJ-1")});
    // With the menu still enabled, a second delete or an archive could be started while this one
    // is out.
    QVERIFY(!panel.find("actionsButton")->isEnabled());
    gate->release();
    QTRY_VERIFY(panel.find("actionsButton")->isEnabled());
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::cardSettingsHideRows()
{
    // Both settings are tried, each with a new panel. Checking only the hidden case would also
    // pass if the rows never showed or had other names, since a row not found counts as hidden.
    for (bool shown : {false, true}) {
        Panel panel;
        QVERIFY(panel.load(QStringLiteral("PRJ-1"), shown));
        QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
        for (const char *row : {"labelsField", "fixVersionsField", "storyPointsField", "dueDateField"})
            QCOMPARE(panel.isShown(panel.find(row)), shown);
        // The assignee has its own setting, which load() leaves on, so it must stay in view when
        // the other rows are hidden.
        QVERIFY(panel.isShown(panel.find("assigneeButton")));
        QML_VERIFY_NO_WARNINGS(panel.loader);
    }
}

// The texts of every visible item under an item, popups' contents aside.
static QStringList visibleTexts(QQuickItem *root)
{
    QStringList texts;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        // A hidden item is left out together with its children. The walk goes level by level, so
        // the texts do not come in reading order; callers may only ask whether one is there.
        if (!item->isVisible())
            continue;
        const QVariant text = item->property("text");
        // An item without a `text` property gives an invalid value and is passed over, as are
        // properties of that name that hold no string.
        if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
            texts.append(text.toString());
        pending.append(item->childItems());
    }
    return texts;
}

void tst_IssueDetailView::fieldsShowWhatTheIssueHolds_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");

    const QString created = QStringLiteral("2024-03-05T10:15:30.123+0100");
    const QString updated = QStringLiteral("2024-03-07T16:00:00.000+0100");
    QTest::newRow("every field set")
        << true
        << QStringList{QStringLiteral("PRJ-1"), QStringLiteral("First"), QStringLiteral("In Progress"),
                       QStringLiteral("Ann Lee"), QStringLiteral("Reporter"), QStringLiteral("Bo Chen"),
                       QStringLiteral("backend"), QStringLiteral("1.2"), QStringLiteral("Sprint"),
                       QStringLiteral("ORB Sprint 15"), QStringLiteral("5"),
                       IssueDetailFormat::dueDateText(QStringLiteral("2024-05-01")),
                       IssueDetailFormat::formatDate(created), IssueDetailFormat::formatDate(updated),
                       QStringLiteral("Attachments (2)"), QStringLiteral("notes.txt"),
                       QStringLiteral("2 KB"), QStringLiteral("Unknown size"), QStringLiteral("Cy Dale")}
        << QStringList{QStringLiteral("Unassigned"), QStringLiteral("None"), QStringLiteral("Unknown")};
    QTest::newRow("fields left out")
        << false
        << QStringList{QStringLiteral("PRJ-1"), QStringLiteral("First"), QStringLiteral("Unassigned"),
                       QStringLiteral("None"), QStringLiteral("Attachments (0)"), QStringLiteral("Unknown")}
        << QStringList{QStringLiteral("Reporter"), QStringLiteral("Sprint"), QStringLiteral("Created"),
                       QStringLiteral("Updated"), QStringLiteral("In Progress")};
}

// Each field of the issue reaches the panel as text, and a field the issue
// leaves out shows as none or not at all.
void tst_IssueDetailView::fieldsShowWhatTheIssueHolds()
{
    QFETCH(bool, filled);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    Panel panel;
    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First"));
    JiraComment comment;
    comment.id = QStringLiteral("c1");
    comment.body = richText(QStringLiteral("A comment"));
    if (filled) {
        JiraIssueFields &fields = issue.mutableFields();
        // makeDetailIssue() gives the issue a status, so it can be renamed in place; the other
        // branch has to reset it, and the issue type, to get an issue without them.
        fields.status->name = QStringLiteral("In Progress");
        fields.assignee = JiraUser{QStringLiteral("u1"), QStringLiteral("Ann Lee")};
        fields.reporter = JiraUser{QStringLiteral("u2"), QStringLiteral("Bo Chen")};
        fields.labels = QList<QString>{QStringLiteral("backend")};
        JiraFixVersion version;
        version.id = QStringLiteral("v1");
        version.name = QStringLiteral("1.2");
        fields.fixVersions = QList<JiraFixVersion>{version};
        JiraSprint sprint;
        sprint.id = 15;
        sprint.name = QStringLiteral("ORB Sprint 15");
        sprint.state = QStringLiteral("active");
        fields.sprint = sprint;
        fields.storyPoints = 5.0;
        fields.duedate = QStringLiteral("2024-05-01");
        fields.created = QStringLiteral("2024-03-05T10:15:30.123+0100");
        fields.updated = QStringLiteral("2024-03-07T16:00:00.000+0100");
        JiraAttachment notes = makeDetailAttachment(QStringLiteral("a1"), QStringLiteral("notes.txt"),
                                                    QStringLiteral("text/plain"));
        notes.size = 2048;
        // This attachment gets no size here, which is what puts "Unknown size" beside the other's
        // "2 KB".
        JiraAttachment sizeless = makeDetailAttachment(QStringLiteral("a2"), QStringLiteral("log.txt"),
                                                       QStringLiteral("text/plain"));
        fields.attachment = QList<JiraAttachment>{notes, sizeless};
        comment.author = JiraUser{QStringLiteral("u3"), QStringLiteral("Cy Dale")};
    } else {
        issue.mutableFields().status.reset();
        issue.mutableFields().issuetype.reset();
    }
    panel.issues.issueReplies.forArgument.insert(issue.key(), {issue});
    panel.comments.commentReplies.forArgument.insert(issue.key(), {{comment}});
    QVERIFY(panel.load(QStringLiteral("PRJ-1"), true));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    // The comments are read apart from the issue, so the state can be "issue" while they are still
    // on their way. Collected too early, the texts would lack the comment's author.
    QTRY_VERIFY(!panel.viewModel.commentThread()->isLoadingComments());

    const QStringList texts = visibleTexts(panel.item());
    // `contains` on the list wants a whole text to match, so "5" or "1.2" cannot be found inside a
    // date or a longer name. A failure lists every text found.
    for (const QString &text : shown)
        QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" not in ") + texts.join(u'|')));
    for (const QString &text : notShown)
        QVERIFY2(!texts.contains(text), qPrintable(text + QStringLiteral(" in ") + texts.join(u'|')));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// The fix-version editor offers the project's versions that are neither
// archived nor released.
void tst_IssueDetailView::versionEditorOffersOpenVersions()
{
    Panel panel;
    const auto version = [](const char *id, const char *name, std::optional<bool> archived, std::optional<bool> released) {
        JiraFixVersion out;
        out.id = QString::fromLatin1(id);
        out.name = QString::fromLatin1(name);
        out.archived = archived;
        out.released = released;
        return out;
    };
    // The four cover the cases: 0.9 is archived, 1.0 is released, 1.1 is neither, and 1.2 has both
    // flags unset, which has to count as open just like false.
    panel.projects.versionReplies.standing.value = {version("1", "0.9", true, false), version("2", "1.0", false, true),
                               version("3", "1.1", false, false), version("4", "1.2", std::nullopt, std::nullopt)};
    QVERIFY(panel.load(QStringLiteral("PRJ-1"), true));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    panel.controller()->beginEditing(IssueFieldEdits::EditingField::FixVersions);
    // The versions arrive after the editor opens. Waiting for one that must be offered makes sure
    // that the list is filled before the checks that 0.9 and 1.0 are missing, which an empty list
    // would pass as well.
    QTRY_VERIFY(visibleTexts(panel.item()).contains(QStringLiteral("1.2")));
    const QStringList texts = visibleTexts(panel.item());
    QVERIFY(texts.contains(QStringLiteral("1.1")));
    QVERIFY(!texts.contains(QStringLiteral("0.9")));
    QVERIFY(!texts.contains(QStringLiteral("1.0")));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// Scrolled to the end, the actions and close buttons are still at the top
// and "Add Comment" is whole inside the panel.
void tst_IssueDetailView::topBarStaysInViewAndTheComposerScrollsFullyIn()
{
    Panel panel;
    // The panel takes the window's size in load(), so it is made low here, beforehand, to have
    // content that needs scrolling.
    panel.window.resize(520, 500);
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QTRY_COMPARE(panel.viewModel.commentThread()->commentCount(), 2);
    auto *content = panel.find("issueContent");
    QVERIFY(content);
    auto *flickable = content->property("contentItem").value<QQuickItem *>();
    QVERIFY(flickable && flickable->inherits("QQuickFlickable"));
    QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height());
    // The furthest a flickable scrolls is its content's height less its own; with a content of 900
    // in a view of 440 that is 460.
    flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
    QQuickItem *addComment = panel.find("addCommentButton");
    QVERIFY(addComment);
    QTRY_VERIFY(addComment->isVisible());
    const QRectF button = addComment->mapRectToScene(QRectF(0, 0, addComment->width(), addComment->height()));
    // The lower edge has to stay 8 pixels clear of the panel's end. Checking only that the button
    // is visible would not do, since an item cut off by the view still counts as visible.
    QVERIFY2(button.bottom() <= panel.item()->height() - 8,
             qPrintable(QStringLiteral("button bottom %1 of %2").arg(button.bottom()).arg(panel.item()->height())));
    for (const char *name : {"actionsButton", "closeButton"}) {
        QQuickItem *topButton = panel.find(name);
        QVERIFY(topButton && topButton->isVisible());
        const QRectF place = topButton->mapRectToScene(QRectF(0, 0, topButton->width(), topButton->height()));
        // Both buttons must lie whole in the top 60 pixels, measured in the window after the
        // scroll; if they were part of the scrolled content they would have moved off above it.
        QVERIFY2(place.top() >= 0 && place.bottom() <= 60, name);
    }
    // The close button still answers there.
    QSignalSpy closes(panel.root.get(), SIGNAL(closeRequested()));
    // The spy takes the signal by name because it is declared in the QML and has no C++ member to
    // point to.
    panel.click(panel.find("closeButton"));
    QCOMPARE(closes.count(), 1);
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// Every visible item under a popup's content with that name.
static QList<QQuickItem *> shownInPopup(QObject *popup, const QString &name)
{
    QList<QQuickItem *> found;
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    // Until the popup has content the list is empty, so a caller can go on trying while it opens.
    if (!content)
        return found;
    QList<QQuickItem *> pending{content};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name && item->isVisible())
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

void tst_IssueDetailView::headerAndPickersShowIcons()
{
    const QString picture = QStringLiteral("qrc:/qt/qml/Tavolin/resources/icons/tag.svg");
    Panel panel;
    // Starts from the issue that the fixture scripted and puts the changed copy back, so the rest
    // of PRJ-1 stays as the other tests have it.
    JiraIssue issue = panel.issues.issueReplies.forArgument.value(QStringLiteral("PRJ-1")).value;
    issue.mutableFields().issuetype->iconUrl = picture;
    JiraPriority high;
    high.id = QStringLiteral("2");
    high.name = QStringLiteral("High");
    high.iconUrl = picture;
    // The issue's priority is also one of the two the picker offers, so exactly one row there can
    // carry the checkmark.
    issue.mutableFields().priority = high;
    panel.issues.issueReplies.forArgument.insert(issue.key(), {issue});
    JiraPriority low;
    low.id = QStringLiteral("4");
    low.name = QStringLiteral("Low");
    low.iconUrl = picture;
    panel.projects.priorityReplies.standing.value = {high, low};
    // Two transitions lead to the current status "3".
    panel.issues.transitionReplies.queued.append({{makeTransition(QStringLiteral("21"), QStringLiteral("3")),
                                            makeTransition(QStringLiteral("22"), QStringLiteral("3")),
                                            makeTransition(QStringLiteral("11"), QStringLiteral("4"))},
                                           {},
                                           {}});
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));

    QQuickItem *typeIcon = panel.find("issueTypeIcon");
    QVERIFY(panel.isShown(typeIcon));
    // The header hands the address of the picture on as it came. The type's icon is drawn 20
    // pixels wide and the priority's 16, so the two sizes are checked one by one.
    QCOMPARE(typeIcon->property("iconUrl").toString(), picture);
    QCOMPARE(typeIcon->width(), 20.0);
    QQuickItem *priorityIcon = panel.find("priorityIcon");
    QVERIFY(panel.isShown(priorityIcon));
    QCOMPARE(priorityIcon->property("iconUrl").toString(), picture);
    QCOMPARE(priorityIcon->width(), 16.0);

    panel.controller()->openPriorityPicker();
    QObject *priorityPopover = panel.find<QObject>("priorityPopover");
    QVERIFY(priorityPopover);
    // High and Low give two rows with an icon each. The count is waited for because the rows are
    // made only as the picker opens and its list is filled.
    QTRY_COMPARE(shownInPopup(priorityPopover, QStringLiteral("pickerIcon")).size(), 2);
    for (QQuickItem *icon : shownInPopup(priorityPopover, QStringLiteral("pickerIcon")))
        QCOMPARE(icon->property("iconUrl").toString(), picture);
    QCOMPARE(shownInPopup(priorityPopover, QStringLiteral("pickerCheckmark")).size(), 1);
    // The picker is closed before the status picker opens, so the two popovers are not up at the
    // same time.
    panel.controller()->setProperty("showPriorityPopover", false);

    panel.controller()->openStatusPicker();
    QObject *statusPopover = panel.find<QObject>("statusPopover");
    QVERIFY(statusPopover);
    QTRY_COMPARE(statusPopover->property("isLoading").toBool(), false);
    // The mark goes by the status a transition leads to and not by the transition itself, so 21
    // and 22 are both marked and 11, which leads to "4", is not.
    QTRY_COMPARE(shownInPopup(statusPopover, QStringLiteral("pickerCheckmark")).size(), 2);
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// The tooltip of the button a picker opened from is not left over the picker.
void tst_IssueDetailView::popoverHidesTheTooltipItOpenedUnder()
{
    Panel panel;
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    QQuickItem *button = panel.find("issueTypeButton");
    QVERIFY(panel.isShown(button));
    button->setProperty("hoverEnabled", true); // the offscreen platform has no hover by default
    // The tooltip is attached by QML and is not a child that find() could reach, so its visibility
    // is read by an expression in the button's own context. evaluate() gives the value of that
    // moment, so it is called again for each check.
    QQmlExpression tipShown(qmlContext(button), button, QStringLiteral("ToolTip.toolTip.visible"));
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseMove(&panel.window, centre);
    // The tip has to be up before the click, or its absence afterwards would prove nothing.
    QTRY_VERIFY(tipShown.evaluate().toBool());
    panel.click(button);
    QObject *popover = panel.find<QObject>("issueTypePopover");
    QVERIFY(popover);
    QTRY_VERIFY(popover->property("opened").toBool());
    // The pointer has not moved, so the tip cannot have gone because the button lost its hover:
    // opening the popover has to hide it.
    QVERIFY(button->property("hovered").toBool()); // still under the pointer
    QVERIFY(!tipShown.evaluate().toBool());
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// Reply on a comment far above the composer scrolls the panel down to the
// composer, which then has the keyboard.
void tst_IssueDetailView::replyBringsTheComposerIntoView()
{
    Panel panel;
    panel.window.resize(520, 500);
    QList<JiraComment> many;
    // Eight comments in a panel 500 pixels high push the composer well below the lower edge, which
    // the test needs for its start.
    for (int i = 0; i < 8; ++i) {
        JiraComment comment;
        comment.id = QString::number(100 + i);
        comment.body = richText(QStringLiteral("Comment %1").arg(i));
        many.append(comment);
    }
    panel.comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-1"), {many});
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.viewModel.commentThread()->commentCount(), 8);
    auto *flickable = panel.find("issueContent")->property("contentItem").value<QQuickItem *>();
    QQuickItem *composer = panel.find("commentComposer");
    QVERIFY(flickable && composer);
    const auto composerShown = [&] {
        // The place is taken relative to the view and not to the scrolled content, so it changes
        // with the scrolling. The composer counts as shown only when both its top and its bottom
        // are inside.
        const QRectF place = composer->mapRectToItem(flickable, QRectF(0, 0, composer->width(), composer->height()));
        return place.top() >= 0 && place.bottom() <= flickable->height();
    };
    // The content has to exceed the view by more than the composer's height; only then is the
    // composer sure to be out of view at the start and the check after this one no matter of
    // chance.
    QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height() + composer->height());
    QVERIFY(!composerShown());

    // The first comment's Reply, with the first comment in view.
    QQuickItem *reply = nullptr;
    for (QQuickItem *row : panel.find("commentRows")->parentItem()->childItems()) {
        // The first child with `hasBody` is the topmost comment, the one furthest from the
        // composer.
        if (row->property("hasBody").isValid()) {
            reply = qobject_cast<QQuickItem *>(findByName(row, QStringLiteral("replyButton")));
            break;
        }
    }
    QVERIFY(reply);
    const QRectF replyPlace = reply->mapRectToItem(flickable, QRectF(0, 0, reply->width(), reply->height()));
    // Moves the content so that the button comes to lie 40 pixels below the view's top: at
    // contentY 0 and a button at 300 the new value is 260. For a button already higher than 40 the
    // sum would be negative, so it stops at 0.
    flickable->setProperty("contentY", std::max(0.0, flickable->property("contentY").toReal() + replyPlace.top() - 40));
    QTRY_VERIFY(reply->mapToItem(flickable, QPointF(0, 0)).y() >= 0);
    panel.click(reply);
    QTRY_VERIFY(panel.viewModel.commentThread()->composer()->isReplying());
    QTRY_VERIFY(composerShown());
    auto *editor = panel.find("commentEditorLoader")->property("item").value<QQuickItem *>();
    QVERIFY(editor);
    // The editor's own item need not be the one with the keyboard, as an input inside it may hold
    // the focus; either counts.
    QTRY_VERIFY(panel.window.activeFocusItem()
                && (panel.window.activeFocusItem() == editor || editor->isAncestorOf(panel.window.activeFocusItem())));
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

void tst_IssueDetailView::mentionsInTheDescriptionEditor()
{
    Panel panel;
    QList<JiraUser> found;
    // Ten users are more than the eight rows the panel shows, so the cut is tested too. They
    // answer only the query "pri".
    for (int i = 1; i <= 10; ++i)
        found.append(JiraUser{QStringLiteral("acc-%1").arg(i), QStringLiteral("Priya %1").arg(i)});
    panel.users.searchReplies.forArgument.insert(QStringLiteral("pri"), {found});
    QVERIFY(panel.load(QStringLiteral("PRJ-1")));
    QTRY_COMPARE(panel.state(), QStringLiteral("issue"));
    panel.controller()->beginEditing(IssueFieldEdits::EditingField::Description);
    QTRY_VERIFY(panel.find("descriptionEditor"));
    QQuickItem *editor = panel.find("descriptionEditor");
    auto *coordinator = editor->property("coordinator").value<TipTapCoordinator *>();
    QVERIFY(coordinator);
    // The editor is a web page that loads in its own time, hence the long limits. Typing before
    // the page is ready and holds the description would be lost or be overwritten.
    QTRY_VERIFY_WITH_TIMEOUT(coordinator->isReady() && coordinator->navigationComplete(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(coordinator->currentContent().has_value(), 10000);

    // The caret goes to the end of the description; then "@pri" is typed.
    QQuickItem *webView = nullptr;
    // The view is found by its class name among the editor's direct children, so the test needs no
    // WebEngine type of its own.
    for (QQuickItem *child : editor->childItems())
        if (child->inherits("QQuickWebEngineView"))
            webView = child;
    QVERIFY(webView);
    webView->forceActiveFocus();
    QVERIFY(QMetaObject::invokeMethod(
        webView, "runJavaScript",
        Q_ARG(QString, QStringLiteral("(function(){ var pm = document.querySelector('.ProseMirror'); pm.focus();"
                                      " var s = window.getSelection(); s.selectAllChildren(pm); s.collapseToEnd(); })()"))));
    QTest::qWait(100); // the script runs in the page without an answer to wait on
    // The space keeps the "@" apart from the word "now" that ends the description. The keys go to
    // the window one at a time, as typed, so searches for shorter beginnings may come first; the
    // next check therefore asks whether "pri" is among the calls.
    for (const QChar c : QStringLiteral(" @pri"))
        QTest::keyClick(&panel.window, c.toLatin1());

    // The panel lists the first eight users the search found.
    QTRY_VERIFY_WITH_TIMEOUT(panel.users.searchCalls.contains(QStringLiteral("pri")), 10000);
    QObject *mentionPanel = findByName(editor, QStringLiteral("mentionPanel"));
    QVERIFY(mentionPanel);
    QTRY_VERIFY_WITH_TIMEOUT(mentionPanel->property("visible").toBool(), 10000);
    // Collected anew at each call, because the rows may be replaced whenever an answer changes the
    // list; pointers from an earlier call could be stale.
    auto rows = [&] {
        QList<QQuickItem *> list;
        for (QObject *object : allObjects(mentionPanel->property("contentItem").value<QQuickItem *>()))
            if (object->objectName() == QLatin1String("mentionRow"))
                list.append(qobject_cast<QQuickItem *>(object));
        return list;
    };
    QTRY_COMPARE(rows().size(), 8);
    QQuickItem *second = nullptr;
    // Rows are matched by their index, which counts from 0, so index 1 is "Priya 2" with the id
    // "acc-2". The order in which the objects are found need not be the order on screen.
    for (QQuickItem *row : rows())
        if (row->property("index").toInt() == 1)
            second = row;
    QVERIFY(second);
    QTRY_VERIFY(second->isVisible() && second->height() > 0);

    // A click on a row inserts that user as a mention node.
    panel.click(second);
    QTRY_VERIFY(!mentionPanel->property("visible").toBool());
    const QJsonObject mention{{QStringLiteral("id"), QStringLiteral("acc-2")}, {QStringLiteral("text"), QStringLiteral("@Priya 2")}};
    // The page reports its content back after a while, so the draft is looked at until it fits.
    // Whole objects are compared: the draft must have one mention with just this id and text, and
    // a further attribute or a second mention would fail.
    QTRY_VERIFY_WITH_TIMEOUT(panel.viewModel.fieldEdits()->draftDescription()
                                 && mentionAttrs(QJsonDocument::fromJson(encodeJson(*panel.viewModel.fieldEdits()->draftDescription())).object())
                                        == QList<QJsonObject>{mention},
                             10000);

    // Saving writes it back as an ADF mention.
    panel.controller()->save(IssueFieldEdits::EditingField::Description);
    QTRY_COMPARE(panel.issues.updateBodies.size(), 1);
    const QString body = panel.issues.updateBodies.first();
    QVERIFY(body.startsWith(QStringLiteral("PRJ-1 ")));
    // "PRJ-1 " is six characters long, so what follows is the JSON that was sent. The check before
    // this makes sure the cut falls in the right place.
    const QJsonObject sent = QJsonDocument::fromJson(body.mid(6).toUtf8()).object();
    // The draft was right already; this shows that saving writes the mention as a node with the
    // same attributes and does not flatten it to "@Priya 2".
    QCOMPARE(mentionAttrs(sent.value(QLatin1String("fields")).toObject().value(QLatin1String("description")).toObject()),
             QList<QJsonObject>{mention});
    QML_VERIFY_NO_WARNINGS(panel.loader);
}

// Qt WebEngine has to be set up before the application object is made, for which the usual
// QTEST_MAIN leaves no room.
TAVOLIN_WEBENGINE_TEST_MAIN(tst_IssueDetailView)
#include "tst_IssueDetailView.moc"
