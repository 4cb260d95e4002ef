// Lightbox windows (one per kind, Escape closes) and the private folder:
// video copies are 0600 in a 0700 folder, removed on close and never
// written after it; saved file names are sanitised.
#include "support/QmlViewLoader.h"
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

#include "detail/AuthorizedImage.h"
#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"
#include "support/QuickItems.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

QStringList filesIn(const QString &root)
{
    return QDir(root).entryList(QDir::Files);
}

} // namespace

class tst_DetailLightboxes : public QObject
{
    Q_OBJECT

private slots:
    void videoExtension_data();
    void videoExtension();
    void sanitizedNames_data();
    void sanitizedNames();
    void privateFolderAndFiles();
    void onlyTheOwnerSweeps();
    void oneWindowPerKind();
    void closeControls();
    void imageKeepsItsOwnSizeShrunkOnlyToFit();
    void videoCopyLivesWhileOpen();
    void timeLabels_data();
    void timeLabels();
    void videoControlBar();
    void videoWindowDrivesThePlayer();
};

void tst_DetailLightboxes::videoExtension_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("extension");
    QTest::newRow("kept") << "clip.mp4" << "mp4";
    QTest::newRow("upper case kept") << "clip.MOV" << "MOV";
    QTest::newRow("last part") << "a.b.webm" << "webm";
    QTest::newRow("none") << "clip" << "mov";
    QTest::newRow("not alphanumeric") << "clip.mp4;rm -rf" << "mov";
    QTest::newRow("path inside") << "clip.x/../../y" << "mov";
    QTest::newRow("non-ASCII") << "clip.vidéo" << "mov";
    QTest::newRow("empty") << "clip." << "mov";
}

void tst_DetailLightboxes::videoExtension()
{
    QFETCH(QString, filename);
    QFETCH(QString, extension);
    QCOMPARE(PrivateTempFolder::videoExtension(filename), extension);
}

void tst_DetailLightboxes::sanitizedNames_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain") << "Design sheet.pdf" << "Design sheet.pdf";
    QTest::newRow("path") << "../../.ssh/authorized_keys" << "authorized_keys";
    QTest::newRow("hidden") << ".bashrc" << "bashrc";
    QTest::newRow("odd characters") << "a$b`c|d.txt" << "a_b_c_d.txt";
    QTest::newRow("non-ASCII") << "résumé.pdf" << "r_sum_.pdf";
    QTest::newRow("nothing left") << "..." << "attachment";
}

void tst_DetailLightboxes::sanitizedNames()
{
    QFETCH(QString, filename);
    QFETCH(QString, saved);
    QCOMPARE(PrivateTempFolder::sanitizedName(filename), saved);
}

void tst_DetailLightboxes::privateFolderAndFiles()
{
    QTemporaryDir base;
    PrivateTempFolder folder(base.path() + QStringLiteral("/private"));
    const auto path = folder.writeFile(QStringLiteral("../notes.txt"), "hello");
    QVERIFY(path);
    QVERIFY(path->startsWith(folder.root() + QLatin1Char('/')));
    QCOMPARE(QFileInfo(*path).fileName(), QStringLiteral("notes.txt"));
    QCOMPARE(modeOf(folder.root()), mode_t(0700));
    QCOMPARE(modeOf(*path), mode_t(0600));

    // A folder that is a link to somewhere else is refused.
    PrivateTempFolder linked(base.path() + QStringLiteral("/linked"));
    QVERIFY(QFile::link(base.path(), linked.root()));
    QVERIFY(!linked.writeFile(QStringLiteral("x.txt"), "x"));

    folder.sweep();
    QVERIFY(QDir(folder.root()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

void tst_DetailLightboxes::onlyTheOwnerSweeps()
{
    // Two claims on one folder stand for two instances of the app.
    QTemporaryDir base;
    const QString root = base.path() + QStringLiteral("/private");
    PrivateTempFolder earlier(root);
    const auto leftover = earlier.writeFile(QStringLiteral("old.txt"), "left over");
    QVERIFY(leftover);

    PrivateTempFolder owner(root);
    QVERIFY(owner.claim());
    QVERIFY(owner.isClaimed());
    QVERIFY(!QFile::exists(*leftover));
    const auto open = owner.writeVideo(QStringLiteral("clip.mp4"), "playing");
    QVERIFY(open);

    // Another instance finds the folder taken and removes nothing.
    PrivateTempFolder other(root);
    QVERIFY(!other.claim());
    QVERIFY(!other.isClaimed());
    QVERIFY(QFile::exists(*open));

    // Sweeping keeps the owner's lock: the folder stays taken.
    owner.sweep();
    QVERIFY(!QFile::exists(*open));
    QVERIFY(!other.claim());

    // Once the owner is gone, the next instance takes the folder over.
    {
        PrivateTempFolder gone(base.path() + QStringLiteral("/second"));
        QVERIFY(gone.claim());
    }
    PrivateTempFolder next(base.path() + QStringLiteral("/second"));
    QVERIFY(next.claim());
}

void tst_DetailLightboxes::oneWindowPerKind()
{
    QmlViewLoader loader;
    QTemporaryDir base;
    PrivateTempFolder folder(base.path());
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    presenter.setPlaybackEnabled(false);
    presenter.setDownloader([](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray("video"); });
    QQuickWindow mainWindow;
    presenter.setParentWindow(&mainWindow);

    presenter.presentImage(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("<b>a</b>.png"), QStringLiteral("image/png")));
    QPointer<QQuickWindow> first = LightboxPresenter::imageWindow();
    QVERIFY(first);
    QCOMPARE(first->title(), QStringLiteral("<b>a</b>.png"));
    QVERIFY(first->isVisible());
    QCOMPARE(first->transientParent(), &mainWindow); // stays above the main window

    presenter.presentImage(makeDetailAttachment(QStringLiteral("2"), QStringLiteral("b.png"), QStringLiteral("image/png")));
    QPointer<QQuickWindow> second = LightboxPresenter::imageWindow();
    QVERIFY(second && second != first);
    QTRY_VERIFY(!first); // the first one is gone

    presenter.presentVideo(makeDetailAttachment(QStringLiteral("3"), QStringLiteral("c.mp4"), QStringLiteral("video/mp4")));
    QVERIFY(LightboxPresenter::videoWindow());
    QCOMPARE(LightboxPresenter::videoWindow()->title(), QStringLiteral("c.mp4"));
    QCOMPARE(LightboxPresenter::videoWindow()->transientParent(), &mainWindow);
    QCOMPARE(LightboxPresenter::imageWindow(), second.data()); // a video leaves the image open

    // Escape closes the image window and empties its slot.
    QVERIFY(QTest::qWaitForWindowExposed(second));
    second->requestActivate();
    QTRY_VERIFY(second->isActive());
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(!LightboxPresenter::imageWindow());
    QVERIFY(LightboxPresenter::videoWindow());
    LightboxPresenter::videoWindow()->close();
    QTRY_VERIFY(!LightboxPresenter::videoWindow());
    QML_VERIFY_NO_WARNINGS(loader);
}

void tst_DetailLightboxes::closeControls()
{
    QmlViewLoader loader;
    QTemporaryDir base;
    PrivateTempFolder folder(base.path());
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    presenter.setPlaybackEnabled(false);
    presenter.setDownloader([](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray("video"); });
    presenter.presentImage(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("a.png"), QStringLiteral("image/png")));
    presenter.presentVideo(makeDetailAttachment(QStringLiteral("2"), QStringLiteral("b.mp4"), QStringLiteral("video/mp4")));

    for (QQuickWindow *(*slot)() : {&LightboxPresenter::imageWindow, &LightboxPresenter::videoWindow}) {
        QQuickWindow *window = slot();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *close = qobject_cast<QQuickItem *>(findByName(window->contentItem(), QStringLiteral("closeButton")));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible() && close->width() > 0);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(!slot());
    }
    QML_VERIFY_NO_WARNINGS(loader);
}

// A 640 × 400 picture shows 640 × 400 in a larger window, and shrinks
// (keeping its shape) only when the window is smaller.
void tst_DetailLightboxes::imageKeepsItsOwnSizeShrunkOnlyToFit()
{
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    AuthorizedImage::setDownloaderForTesting([png](QUrl) -> QCoro::Task<QByteArray> { co_return png; });
    auto restore = qScopeGuard([] { AuthorizedImage::setDownloaderForTesting({}); });

    QmlViewLoader loader;
    QTemporaryDir base;
    PrivateTempFolder folder(base.path());
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    presenter.presentImage(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("a.png"), QStringLiteral("image/png")));
    QQuickWindow *window = LightboxPresenter::imageWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The red area of the window as drawn.
    const auto redArea = [window] {
        const QImage grabbed = window->grabWindow();
        QRect area;
        for (int y = 0; y < grabbed.height(); ++y) {
            for (int x = 0; x < grabbed.width(); ++x) {
                const QColor pixel = grabbed.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                    area |= QRect(x, y, 1, 1);
            }
        }
        return area;
    };
    window->resize(1100, 800);
    QTRY_COMPARE(redArea().size(), QSize(640, 400));
    window->resize(368, 500); // 320 wide inside the margins
    QTRY_COMPARE(redArea().size(), QSize(320, 200));
    window->close();
    QTRY_VERIFY(!LightboxPresenter::imageWindow());
    QML_VERIFY_NO_WARNINGS(loader);
}

void tst_DetailLightboxes::timeLabels_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0 << "0:00";
    QTest::newRow("negative") << -5 << "0:00";
    QTest::newRow("under a second") << 999 << "0:00";
    QTest::newRow("seconds") << 5400 << "0:05";
    QTest::newRow("minutes") << 754000 << "12:34";
    QTest::newRow("an hour") << 3600000 << "1:00:00";
    QTest::newRow("hours") << 3723000 << "1:02:03";
}

void tst_DetailLightboxes::timeLabels()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QmlViewLoader loader;
    QML_LOAD_CLEAN(loader, bar, QStringLiteral("detail/qml/VideoControlBar.qml"),
                   (QVariantMap{{QStringLiteral("playing"), false}, {QStringLiteral("position"), 0},
                                {QStringLiteral("duration"), 0}, {QStringLiteral("volume"), 1.0}}));
    QString result;
    QVERIFY(QMetaObject::invokeMethod(bar.get(), "formatTime", Q_RETURN_ARG(QString, result), Q_ARG(int, ms)));
    QCOMPARE(result, text);
}

void tst_DetailLightboxes::videoControlBar()
{
    QmlViewLoader loader;
    QQuickWindow window;
    window.resize(600, 80);
    window.setColor(Qt::black); // as over a video
    QML_LOAD_CLEAN(loader, bar, QStringLiteral("detail/qml/VideoControlBar.qml"),
                   (QVariantMap{{QStringLiteral("playing"), false}, {QStringLiteral("position"), 65000},
                                {QStringLiteral("duration"), 3723000}, {QStringLiteral("volume"), 0.5}}));
    auto *item = qobject_cast<QQuickItem *>(bar.get());
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto child = [&](const char *name) { return qobject_cast<QQuickItem *>(findByName(item, QLatin1String(name))); };
    auto clickAt = [&](QQuickItem *target, qreal fraction) {
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() * fraction, target->height() / 2)).toPoint());
    };

    QCOMPARE(child("elapsedTime")->property("text").toString(), QStringLiteral("1:05"));
    QCOMPARE(child("totalTime")->property("text").toString(), QStringLiteral("1:02:03"));
    QCOMPARE(child("seekBar")->property("value").toReal(), 65000.0);
    bar->setProperty("position", 125000);
    QCOMPARE(child("elapsedTime")->property("text").toString(), QStringLiteral("2:05"));
    QCOMPARE(child("seekBar")->property("value").toReal(), 125000.0);

    QSignalSpy toggled(bar.get(), SIGNAL(togglePlayback()));
    QQuickItem *play = child("playPauseButton");
    auto icon = [&] { return play->property("contentItem").value<QObject *>()->property("name").toString(); };
    QCOMPARE(icon(), QStringLiteral("play.fill"));
    clickAt(play, 0.5);
    QCOMPARE(toggled.count(), 1);
    bar->setProperty("playing", true);
    QCOMPARE(icon(), QStringLiteral("pause.fill"));
    // Hovered, the button stays dark around its white symbol.
    play->setProperty("hoverEnabled", true); // the offscreen platform has no hover by default
    QTest::mouseMove(&window, play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint());
    QTRY_VERIFY(play->property("hovered").toBool());
    QTRY_VERIFY(window.grabWindow().pixelColor(play->mapToScene(QPointF(3, play->height() / 2)).toPoint()).lightnessF()
                < 0.5);

    // A click on the seek bar asks for that place in the video.
    QSignalSpy seeks(bar.get(), SIGNAL(seekRequested(int)));
    QQuickItem *seek = child("seekBar");
    clickAt(seek, 0.5);
    QCOMPARE(seeks.count(), 1);
    const int asked = seeks.first().first().toInt();
    QVERIFY2(asked > 3723000 * 0.4 && asked < 3723000 * 0.6, qPrintable(QString::number(asked)));

    QSignalSpy volumes(bar.get(), SIGNAL(volumeRequested(double)));
    clickAt(child("volumeSlider"), 0.9);
    QCOMPARE(volumes.count(), 1);
    QVERIFY(volumes.first().first().toDouble() > 0.7);

    // Nothing known about the length: the seek bar does nothing.
    bar->setProperty("duration", 0);
    QVERIFY(!seek->isEnabled());
    QML_VERIFY_NO_WARNINGS(loader);
}

void tst_DetailLightboxes::videoWindowDrivesThePlayer()
{
    QmlViewLoader loader;
    QTemporaryDir base;
    PrivateTempFolder folder(base.path() + QStringLiteral("/videos"));
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    presenter.setDownloader([](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray("not really a video"); });
    presenter.presentVideo(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("clip.mp4"), QStringLiteral("video/mp4")));
    QQuickWindow *window = LightboxPresenter::videoWindow();
    QVERIFY(window);
    QObject *player = nullptr;
    QTRY_VERIFY((player = findByName(window->contentItem(), QStringLiteral("player"))));
    QObject *audio = findByName(window->contentItem(), QStringLiteral("audio"));
    QObject *controls = findByName(window->contentItem(), QStringLiteral("videoControls"));
    QVERIFY(audio && controls);
    QVERIFY(player->property("source").toUrl().isLocalFile());

    // The bar shows the player's state and its requests reach the player.
    QVERIFY(QMetaObject::invokeMethod(controls, "volumeRequested", Q_ARG(double, 0.25)));
    QCOMPARE(audio->property("volume").toReal(), 0.25);
    QCOMPARE(controls->property("volume").toReal(), 0.25);
    QCOMPARE(controls->property("duration").toInt(), player->property("duration").toInt());
    QCOMPARE(controls->property("position").toInt(), player->property("position").toInt());
    window->close();
    QTRY_VERIFY(!LightboxPresenter::videoWindow());
    QML_VERIFY_NO_WARNINGS(loader);
}

void tst_DetailLightboxes::videoCopyLivesWhileOpen()
{
    QmlViewLoader loader;
    QTemporaryDir base;
    PrivateTempFolder folder(base.path() + QStringLiteral("/videos"));
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    presenter.setPlaybackEnabled(false);
    GatePtr gate = makeGate();
    presenter.setDownloader([&gate](QUrl) -> QCoro::Task<QByteArray> {
        const GatePtr held = gate;
        co_await held->wait();
        co_return QByteArray("frames");
    });

    presenter.presentVideo(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("clip.mp4"), QStringLiteral("video/mp4")));
    QVERIFY(filesIn(folder.root()).isEmpty()); // nothing before the download ends
    gate->release();
    QTRY_COMPARE(filesIn(folder.root()).size(), 1);
    const QString copy = folder.root() + QLatin1Char('/') + filesIn(folder.root()).first();
    QVERIFY(copy.endsWith(QStringLiteral(".mp4")));
    QVERIFY(QFileInfo(copy).fileName().startsWith(QStringLiteral("tavolin-")));
    QCOMPARE(modeOf(copy), mode_t(0600));
    QCOMPARE(modeOf(folder.root()), mode_t(0700));
    LightboxPresenter::videoWindow()->close();
    QTRY_VERIFY(!QFileInfo::exists(copy));

    // Closed while downloading: the copy is never written.
    gate = makeGate();
    const GatePtr late = gate;
    presenter.presentVideo(makeDetailAttachment(QStringLiteral("2"), QStringLiteral("late.mov"), QStringLiteral("video/quicktime")));
    LightboxPresenter::videoWindow()->close();
    QTRY_VERIFY(!LightboxPresenter::videoWindow());
    late->release();
    QTest::qWait(50); // a file the late download wrote would be there by now
    QVERIFY(filesIn(folder.root()).isEmpty());
    QML_VERIFY_NO_WARNINGS(loader);
}

QTEST_MAIN(tst_DetailLightboxes)
#include "tst_DetailLightboxes.moc"
