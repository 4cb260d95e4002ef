#include "tooling/ScreenshotDriver.h"

#include "app/AppCommands.h"
#include "app/AppLogging.h"
#include "app/AppState.h"
#include "app/TavolinApp.h"
#include "core/FileMimeType.h"
#include "auth/OAuthManager.h"
#include "board/BoardViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "detail/AuthorizedImage.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "main/MainViewModel.h"
#include "richtext/ADFMediaTile.h"
#include "richtext/TipTapCoordinator.h"
#include "services/AttachmentFileReader.h"
#include "services/PendingAttachmentListModel.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int tickMs = 250;
// The settings window's height in the picture of a scrolled tab (the
// script's picture of "settings-board-end" is as high).
constexpr int shortSettingsHeight = 380;
// The project and board of the sandbox shown in the pictures.
const QString projectKey = QStringLiteral("HBR");
constexpr qint64 boardId = 1;

// Signed in, the project and the board chosen, the board loaded.
bool boardLoaded(ScreenshotDriver::Context &context)
{
    MainViewModel *main = context.appState ? context.appState->mainViewModel() : nullptr;
    if (!main)
        return false;
    if (main->selectedProjectKey() != projectKey) {
        if (context.ticks % 8 == 0)
            main->chooseProject(projectKey);
        return false;
    }
    if (main->selectedBoardId() != boardId) {
        if (context.ticks % 8 == 0)
            main->chooseBoard(boardId);
        return false;
    }
    BoardViewModel *board = main->board();
    return board && !board->isLoading() && board->canvasState() == BoardViewModel::CanvasState::Board;
}

// An issue of the board open in the detail panel, its comments loaded.
bool issueOpen(ScreenshotDriver::Context &context, const QString &key)
{
    if (!boardLoaded(context))
        return false;
    MainViewModel *main = context.appState->mainViewModel();
    if (main->board()->selectedIssueKey() != key) {
        main->selectIssue(key);
        return false;
    }
    IssueDetailViewModel *detail = main->detail();
    return detail && detail->hasIssue() && !detail->isLoadingIssue() && !detail->commentThread()->isLoadingComments();
}

QQuickWindow *windowNamed(const QString &objectName)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == objectName)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// The item called `objectName` in the visual tree under `root`: the items a
// Loader creates are not among its QObject children.
QQuickItem *itemNamed(QQuickItem *root, const QString &objectName)
{
    if (root->objectName() == objectName)
        return root;
    // A web view's children are the browser engine's own items.
    if (root->inherits("QQuickWebEngineView"))
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemNamed(child, objectName))
            return found;
    }
    return nullptr;
}

// The first object of type T owned by an item of the visual tree under `root`.
template<typename T>
T *objectIn(QQuickItem *root)
{
    if (T *found = root->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (T *found = objectIn<T>(child))
            return found;
    }
    return nullptr;
}

// Whether every picture under `root` (a description's image tiles,
// attachment thumbnails, avatars and icons) has loaded or given up: a picture taken earlier
// shows empty grey boxes. A web view's items are not looked into.
bool picturesSettled(QQuickItem *root)
{
    if (root->inherits("QQuickWebEngineView"))
        return true;
    for (ADFMediaTile *tile : root->findChildren<ADFMediaTile *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (tile->kind() == ADFMediaTile::Image && (tile->isLoading() || (!tile->hasThumbnail() && !tile->hasFailed())))
            return false;
    }
    if (auto *image = qobject_cast<AuthorizedImage *>(root);
        image && image->isVisible() && image->status() == AuthorizedImage::Status::Loading)
        return false;
    // Avatars and icons (Image items, shown or waiting to show).
    if (root->inherits("QQuickImageBase") && root->property("status").toInt() == 2 /* Image.Loading */)
        return false;
    for (QQuickItem *child : root->childItems()) {
        if (!picturesSettled(child))
            return false;
    }
    return true;
}

bool windowPicturesSettled()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible() && !picturesSettled(quick->contentItem()))
            return false;
    }
    return true;
}

// Puts the pointer in the screen's far corner, away from every window, so
// that no control shows hovered or a tooltip in the pictures.
void pointerAway()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
}

// The object called `objectName` owned by an item of the visual tree under
// `root` (a MediaPlayer, say, which is no item itself).
QObject *objectNamedIn(QQuickItem *root, const QString &objectName)
{
    if (QObject *found = root->findChild<QObject *>(objectName, Qt::FindDirectChildrenOnly))
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (QObject *found = objectNamedIn(child, objectName))
            return found;
    }
    return nullptr;
}

// Scrolls the flickable that holds `item` so that the item shows in full
// near its top; true once it does.
bool scrolledInto(QQuickItem *item)
{
    QQuickItem *flickable = item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return true;
    QQuickItem *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return true;
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal extent = flickable->property("contentHeight").toReal();
    const qreal wanted = std::clamp(top - 120, 0.0, std::max<qreal>(0, extent - flickable->height()));
    if (qAbs(flickable->property("contentY").toReal() - wanted) < 0.5)
        return true;
    flickable->setProperty("contentY", wanted);
    return false;
}

// A picture file for the picker's tiles: a small drawn mock-up as PNG.
PendingAttachment mockupPicture()
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0xde, 0xeb, 0xff));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, 320, 36), QColor(0x00, 0x52, 0xcc));
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        painter.drawRoundedRect(QRectF(24, 56 + row * 46, 272, 34), 6, 6);
    painter.setBrush(QColor(0x36, 0xb3, 0x7e));
    painter.drawEllipse(QRectF(36, 64, 18, 18));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    PendingAttachment file;
    file.filename = QStringLiteral("login-mockup.png");
    file.mimeType = QStringLiteral("image/png");
    file.previewImage = png;
    file.data = png;
    return file;
}

PendingAttachment plainFile(const QString &name, const QByteArray &data)
{
    PendingAttachment file;
    file.filename = name;
    file.mimeType = FileMimeType::of(name);
    file.data = data;
    return file;
}

// The settings window open on the tab at `index`.
bool settingsTab(ScreenshotDriver::Context &context, int index)
{
    if (!boardLoaded(context))
        return false;
    QQuickWindow *settings = windowNamed(QStringLiteral("settingsWindow"));
    if (!settings)
        return false;
    if (!settings->isVisible()) {
        settings->setPosition(0, 0);
        settings->show();
        return false;
    }
    QQuickItem *tabBar = itemNamed(settings->contentItem(), QStringLiteral("settingsTabBar"));
    if (!tabBar)
        return false;
    if (tabBar->property("currentIndex").toInt() != index) {
        tabBar->setProperty("currentIndex", index);
        return false;
    }
    return true;
}

// Scrolls the flickable `item` to the end of its content along one axis;
// true once it is there.
bool scrolledToEnd(QQuickItem *item, bool sideways)
{
    const char *position = sideways ? "contentX" : "contentY";
    const qreal origin = item->property(sideways ? "originX" : "originY").toReal();
    const qreal extent = item->property(sideways ? "contentWidth" : "contentHeight").toReal();
    const qreal end = origin + std::max<qreal>(0, extent - (sideways ? item->width() : item->height()));
    if (qAbs(item->property(position).toReal() - end) < 0.5)
        return true;
    item->setProperty(position, end);
    return false;
}

// Every shown flickable under `root` scrolled to its end (the settings page
// on screen).
bool shownFlickablesAtTheirEnd(QQuickItem *root)
{
    bool done = true;
    if (root->isVisible() && root->inherits("QQuickFlickable") && root->property("contentHeight").toReal() > root->height())
        done = scrolledToEnd(root, false) && done;
    for (QQuickItem *child : root->childItems()) {
        if (child->isVisible())
            done = shownFlickablesAtTheirEnd(child) && done;
    }
    return done;
}

// The detail panel of the main window: its controller and its scrolling content.
IssueDetailController *detailController()
{
    QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
    return main ? objectIn<IssueDetailController>(main->contentItem()) : nullptr;
}

// The detail panel scrolled to its end (the comments and the composer).
bool detailAtItsEnd()
{
    QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
    QQuickItem *content = main ? itemNamed(main->contentItem(), QStringLiteral("issueContent")) : nullptr;
    auto *flickable = content ? content->property("contentItem").value<QQuickItem *>() : nullptr;
    return flickable && scrolledToEnd(flickable, false);
}

const QString formattedCommentText = QStringLiteral("Release notes are ready");

// A comment with a bold phrase and a mention of a teammate.
ADFDocument formattedComment()
{
    ADFDocument document;
    document.content = {ADFNode::paragraph({ADFNode::text(formattedCommentText, {ADFMark::strong()}),
                                            ADFNode::text(QStringLiteral(" for review, ")),
                                            ADFNode::mention(QStringLiteral("557058:f58131cb-b67d-43c7-b30d-6b58d40bd077"),
                                                             QStringLiteral("@Priya Raman")),
                                            ADFNode::text(QStringLiteral(": please check the ")),
                                            ADFNode::text(QStringLiteral("migration steps"), {ADFMark::em()}),
                                            ADFNode::text(QStringLiteral(" before Friday."))})};
    return document;
}

QPalette darkDesktopPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Mid, QColor(0x45, 0x45, 0x45));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xdb));
    palette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    return palette;
}

} // namespace

const QHash<QString, ScreenshotDriver::Step> &ScreenshotDriver::states()
{
    static const QHash<QString, Step> table{
        // The board grouped by epic.
        {QStringLiteral("board"),
         [](Context &context) {
             if (!boardLoaded(context))
                 return false;
             context.appState->mainViewModel()->board()->setSwimlaneStrategy(SwimlaneStrategy::Epic);
             return true;
         }},
        // The main window as it opens: sidebar, releases and the board.
        {QStringLiteral("main-window"), [](Context &context) { return boardLoaded(context); }},
        // An issue with a rich description, comments and attachments open beside the board.
        {QStringLiteral("detail-panel"), [](Context &context) { return issueOpen(context, QStringLiteral("HBR-4")); }},
        // The description of an open issue in the rich-text editor.
        {QStringLiteral("description"),
         [](Context &context) {
             if (!issueOpen(context, QStringLiteral("HBR-4")))
                 return false;
             IssueDetailViewModel *detail = context.appState->mainViewModel()->detail();
             if (detail->fieldEdits()->editingFieldName() == QLatin1String("description"))
                 return true;
             if (IssueDetailController *controller = detailController())
                 controller->beginEditing(IssueFieldEdits::EditingField::Description);
             return false;
         }},
        // A comment with bold text and a mention, posted from the composer
        // and shown in the comment list.
        {QStringLiteral("comment-formatted"),
         [](Context &context) {
             if (!issueOpen(context, QStringLiteral("HBR-4")))
                 return false;
             IssueDetailViewModel *detail = context.appState->mainViewModel()->detail();
             const bool posted = std::any_of(detail->commentThread()->comments().cbegin(), detail->commentThread()->comments().cend(),
                                             [](const JiraComment &comment) {
                                                 return comment.body
                                                     && comment.body->plainText().startsWith(formattedCommentText);
                                             });
             CommentComposer *composer = detail->commentThread()->composer();
             if (!detailController())
                 return false;
             if (!posted) {
                 if (!composer->isSubmittingComment() && !composer->commentDocument()) {
                     composer->commentContent()->setDocument(formattedComment());
                     composer->submit();
                 }
                 return false;
             }
             return !composer->isSubmittingComment() && detailAtItsEnd();
         }},
        // A reply being written: the quote of a comment in the composer's
        // editor, a line typed below it.
        {QStringLiteral("comment-reply"),
         [](Context &context) {
             if (!issueOpen(context, QStringLiteral("HBR-4")))
                 return false;
             IssueDetailViewModel *detail = context.appState->mainViewModel()->detail();
             CommentComposer *composer = detail->commentThread()->composer();
             if (!detailController() || detail->commentThread()->comments().isEmpty())
                 return false;
             if (!composer->isReplying()) {
                 composer->startReply(detail->commentThread()->comments().first().id);
                 std::optional<ADFDocument> draft = composer->commentDocument();
                 if (draft && !draft->content.isEmpty()) {
                     draft->content.last() = ADFNode::paragraph(
                         {ADFNode::text(QStringLiteral("Agreed, I will update the checklist today."))});
                     composer->commentContent()->setDocument(draft);
                 }
                 return false;
             }
             QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
             QQuickItem *editor = main ? itemNamed(main->contentItem(), QStringLiteral("commentEditor")) : nullptr;
             auto *coordinator = editor ? editor->property("coordinator").value<TipTapCoordinator *>() : nullptr;
             if (!coordinator || !coordinator->isReady() || !coordinator->navigationComplete()
                 || coordinator->currentContent() != composer->commentDocument())
                 return false;
             return detailAtItsEnd();
         }},
        // "New Issue": the create sheet with the project's issue types
        // loaded, filled in as a user would before pressing Create, tall
        // enough to show the whole form.
        {QStringLiteral("create-issue"),
         [](Context &context) {
             if (!boardLoaded(context) || !context.commands)
                 return false;
             if (!context.commands->showCreateIssueSheet()) {
                 context.commands->requestNewIssue();
                 return false;
             }
             QQuickWindow *sheet = windowNamed(QStringLiteral("createIssueSheet"));
             if (!sheet || !sheet->isVisible())
                 return false;
             sheet->setPosition(0, 0);
             sheet->resize(600, 1240);
             CreateIssueViewModel *create = context.appState->mainViewModel()->createIssue();
             if (!create || !create->hasMetadata())
                 return false;
             if (create->summary().isEmpty()) {
                 create->setSummary(QStringLiteral("Export the release notes as PDF"));
                 create->setDescriptionText(QStringLiteral("Customers ask for a printable version of the notes."));
                 create->setLabels({QStringLiteral("export"), QStringLiteral("customer-request")});
                 create->setSelectedComponentIds({QStringLiteral("10102")});
                 create->pendingAttachmentsModel()->append(
                     plainFile(QStringLiteral("release-notes-draft.pdf"), QByteArray(182'000, 'x')));
                 return false;
             }
             // The description editor is a web page: it has drawn the text.
             QQuickItem *editor = itemNamed(sheet->contentItem(), QStringLiteral("descriptionEditor"));
             return editor && editor->property("documentShown").toBool();
         }},
        // The detail panel's attachments with files chosen for upload: their
        // tiles, the drop zone and the upload button.
        {QStringLiteral("detail-picker"),
         [](Context &context) {
             if (!issueOpen(context, QStringLiteral("HBR-4")))
                 return false;
             IssueDetailViewModel *detail = context.appState->mainViewModel()->detail();
             PendingAttachmentListModel *pending = detail->pendingAttachmentsModel();
             if (pending->count() == 0) {
                 pending->append(mockupPicture());
                 pending->append(plainFile(QStringLiteral("release-checklist.pdf"), QByteArray(182'000, 'p')));
                 pending->append(plainFile(QStringLiteral("sync-trace.log"), QByteArray(46'500, 'l')));
                 return false;
             }
             QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
             QQuickItem *picker = main ? itemNamed(main->contentItem(), QStringLiteral("attachmentPicker")) : nullptr;
             return picker && picker->isVisible() && scrolledInto(picker);
         }},
        // The video lightbox playing the issue's clip, its controls showing.
        {QStringLiteral("video-lightbox"),
         [](Context &context) {
             if (!issueOpen(context, QStringLiteral("HBR-4")))
                 return false;
             QQuickWindow *video = LightboxPresenter::videoWindow();
             if (!video || !video->isVisible()) {
                 if (context.ticks % 8 != 0)
                     return false;
                 IssueDetailViewModel *detail = context.appState->mainViewModel()->detail();
                 QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
                 auto *controller = main ? objectIn<IssueDetailController>(main->contentItem()) : nullptr;
                 for (const JiraAttachment &attachment : detail->attachments()) {
                     if (controller && attachment.mimeType.value_or(QString()).startsWith(QLatin1String("video/")))
                         controller->openAttachment(attachment.id);
                 }
                 return false;
             }
             if (video->position() != QPoint(0, 0) || video->size() != QSize(960, 600)) {
                 video->setGeometry(0, 0, 960, 600);
                 return false;
             }
             QObject *player = objectNamedIn(video->contentItem(), QStringLiteral("player"));
             QQuickItem *controls = itemNamed(video->contentItem(), QStringLiteral("videoControls"));
             if (!player || !controls || !controls->isVisible())
                 return false;
             // Round and round, so that the picture never finds it at its end.
             player->setProperty("loops", -1);
             return player->property("playbackState").toInt() == 1 && player->property("position").toLongLong() > 500;
         }},
        {QStringLiteral("settings-account"), [](Context &context) { return settingsTab(context, 0); }},
        {QStringLiteral("settings-card-appearance"), [](Context &context) { return settingsTab(context, 1); }},
        {QStringLiteral("settings-filters"), [](Context &context) { return settingsTab(context, 2); }},
        {QStringLiteral("settings-board"), [](Context &context) { return settingsTab(context, 3); }},
        {QStringLiteral("settings-refresh"), [](Context &context) { return settingsTab(context, 4); }},
        // The Board tab scrolled to its last control, in a window too short
        // for the whole tab (at its own height it shows all of it).
        {QStringLiteral("settings-board-end"),
         [](Context &context) {
             if (!settingsTab(context, 3))
                 return false;
             QQuickWindow *settings = windowNamed(QStringLiteral("settingsWindow"));
             if (settings->height() != shortSettingsHeight) {
                 settings->setMinimumHeight(std::min(settings->minimumHeight(), shortSettingsHeight));
                 settings->resize(settings->width(), shortSettingsHeight);
                 return false;
             }
             return shownFlickablesAtTheirEnd(settings->contentItem());
         }},
        // The board scrolled sideways to its last column.
        {QStringLiteral("board-scrolled"),
         [](Context &context) {
             if (!boardLoaded(context))
                 return false;
             QQuickWindow *main = windowNamed(QStringLiteral("mainWindow"));
             QQuickItem *columns = main ? itemNamed(main->contentItem(), QStringLiteral("columnsList")) : nullptr;
             return columns && scrolledToEnd(columns, true);
         }},
    };
    return table;
}

void ScreenshotDriver::attachIfRequested(TavolinApp &app)
{
    const QString state = requestedState();
    if (state.isEmpty())
        return;
    // TAVOLIN_SCREENSHOT_LOOK=dark: the palette of a dark desktop (the app's
    // colours follow the lightness of its window colour).
    if (qEnvironmentVariable("TAVOLIN_SCREENSHOT_LOOK") == QLatin1String("dark"))
        QGuiApplication::setPalette(darkDesktopPalette());
    QObject::connect(&app, &TavolinApp::mainWindowMade, &app, [&app, state] {
        new ScreenshotDriver(state, app.appState(), app.authManager(), app.commands(), &app);
    }, Qt::SingleShotConnection);
}

QString ScreenshotDriver::requestedState()
{
    return qEnvironmentVariable("TAVOLIN_SCREENSHOT_STATE");
}

ScreenshotDriver::ScreenshotDriver(const QString &state, AppState *appState, OAuthManager *authManager,
                                   AppCommands *commands, QObject *parent)
    : QObject(parent), m_state(state), m_appState(appState), m_authManager(authManager), m_commands(commands)
{
    if (!states().contains(state))
        qCWarning(lcUi, "Unknown screenshot state %s", qUtf8Printable(state));
    pointerAway();
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenshotDriver::tick);
    m_timer.start();
}

void ScreenshotDriver::tick()
{
    if (!m_authManager)
        return;
    if (m_done) {
        // A picture that goes again after the state was said to be ready (a
        // view made anew, its pictures loading once more) is said too: the
        // script then waits for the next "ready" and takes the picture again.
        if (!windowPicturesSettled()) {
            m_done = false;
            m_settledTicks = 0;
            std::fprintf(stdout, "tavolin-screenshot-unsettled %s\n", qUtf8Printable(m_state));
            std::fflush(stdout);
        }
        return;
    }
    ++m_ticks;
    switch (m_authManager->stateKind()) {
    case AuthStateKind::LoggedOut:
    case AuthStateKind::Error:
        if (m_ticks % 20 == 1)
            m_authManager->startAuthorization();
        return;
    case AuthStateKind::SelectingSite:
        m_authManager->selectSiteAt(0);
        return;
    case AuthStateKind::Authenticating:
        return;
    case AuthStateKind::Authenticated:
        break;
    }
    const auto step = states().constFind(m_state);
    if (step == states().constEnd())
        return;
    Context context{m_appState, m_commands, m_ticks};
    if (!(*step)(context) || !windowPicturesSettled()) {
        m_settledTicks = 0;
        return;
    }
    // A few quiet ticks more, for pictures and layout to settle (a list
    // the app fills once more shortly after, on a busy machine, loads its
    // pictures again).
    if (++m_settledTicks < 12)
        return;
    m_done = true;
    // A step may have moved the pointer (a window shown under it).
    pointerAway();
    std::fprintf(stdout, "tavolin-screenshot-ready %s\n", qUtf8Printable(m_state));
    std::fflush(stdout);
}
