// Lightbox windows (one per kind, Escape closes) and the private folder:
// video copies are 0600 in a 0700 folder, removed on close and never
// written after it; saved file names are sanitised.
#include "support/QmlViewLoader.h"
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"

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
    void videoCopyLivesWhileOpen();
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

    presenter.presentImage(makeDetailAttachment(QStringLiteral("1"), QStringLiteral("a.png"), QStringLiteral("image/png")));
    QPointer<QQuickWindow> first = LightboxPresenter::imageWindow();
    QVERIFY(first);
    QCOMPARE(first->title(), QStringLiteral("a.png"));
    QVERIFY(first->isVisible());

    presenter.presentImage(makeDetailAttachment(QStringLiteral("2"), QStringLiteral("b.png"), QStringLiteral("image/png")));
    QPointer<QQuickWindow> second = LightboxPresenter::imageWindow();
    QVERIFY(second && second != first);
    QTRY_VERIFY(!first); // the first one is gone

    presenter.presentVideo(makeDetailAttachment(QStringLiteral("3"), QStringLiteral("c.mp4"), QStringLiteral("video/mp4")));
    QVERIFY(LightboxPresenter::videoWindow());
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
    QTest::qWait(50);
    QVERIFY(filesIn(folder.root()).isEmpty());
    QML_VERIFY_NO_WARNINGS(loader);
}

QTEST_MAIN(tst_DetailLightboxes)
#include "tst_DetailLightboxes.moc"
