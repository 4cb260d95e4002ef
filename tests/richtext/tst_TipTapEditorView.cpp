// The editor view as the app runs it: the bundled page in Qt WebEngine, the
// web channel, the coordinator and the bound document, round-tripping a
// document and taking an edit from the page.
#include "model/JsonCodec.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"
#include "support/QmlViewLoader.h"
#include "support/WebEngineTestMain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

QQuickItem *webViewItem(QQuickItem *view)
{
    for (QQuickItem *child : view->childItems())
        if (child->inherits("QQuickWebEngineView"))
            return child;
    return nullptr;
}

} // namespace

class tst_TipTapEditorView : public QObject
{
    Q_OBJECT

private slots:
    void roundTripsADocumentThroughTheBundledPage()
    {
        QFile sample(QStringLiteral(TAVOLIN_TEST_DATA_DIR "/richtext/fixtures/editor_page_documents.json"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QJsonObject fixtures = QJsonDocument::fromJson(sample.readAll()).object();
        const ADFDocument document = decodeJson<ADFDocument>(fixtures.value(QLatin1String("marksOrder")));

        ADFDocumentBinding binding;
        binding.setDocument(document);
        QQuickWindow window;
        window.resize(400, 300);
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("richtext/qml/TipTapEditorView.qml"),
                       (QVariantMap{{QStringLiteral("adfContent"), QVariant::fromValue(&binding)},
                                    {QStringLiteral("isEditable"), true}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        QVERIFY(item);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(400, 300));
        window.show();

        auto *coordinator = item->property("coordinator").value<TipTapCoordinator *>();
        QVERIFY(coordinator);
        QTRY_VERIFY_WITH_TIMEOUT(coordinator->isReady() && coordinator->navigationComplete(), 20000);
        QCOMPARE(coordinator->currentContent(), std::optional(document));

        // What the page holds reads back as the bound document.
        std::optional<TipTapCoordinator::Read> read;
        coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
        QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 10000);
        QCOMPARE(int(read->outcome), int(TipTapCoordinator::Read::Outcome::Document));
        QCOMPARE(read->document, std::optional(document));

        // A new bound document reaches the page.
        const ADFDocument replaced = ADFDocument::fromPlainText(QStringLiteral("replaced"));
        binding.setDocument(replaced);
        read.reset();
        coordinator->getADFContent([&](TipTapCoordinator::Read r) { read = r; });
        QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 10000);
        QCOMPARE(read->document, std::optional(replaced));

        // Ctrl+Return in the page submits through the view's key script.
        QSignalSpy submitted(item, SIGNAL(submit()));
        webViewItem(item)->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(submitted.count(), 1, 10000);
        QCOMPARE(binding.document(), std::optional(replaced));

        // The page cannot navigate away.
        QVERIFY(QMetaObject::invokeMethod(webViewItem(item), "runJavaScript",
                                          Q_ARG(QString, QStringLiteral("location.href = 'https://example.test/'"))));
        QTest::qWait(300); // a navigation the script started would have begun by now
        QCOMPARE(webViewItem(item)->property("url").toUrl(), TipTapCoordinator::pageUrl());
        QML_VERIFY_NO_WARNINGS(loader);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(tst_TipTapEditorView)
#include "tst_TipTapEditorView.moc"
