#include "support/QmlViewLoader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

namespace {

// Messages that QML emits outside the engine's warnings() signal (binding
// loops, console.warn, type errors at run time) go through the message
// handler under these categories.
QMutex s_mutex;
QStringList *s_sink = nullptr;
QtMessageHandler s_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray category(context.category ? context.category : "");
    const bool fromQml = category == "qml" || category == "js" || category.startsWith("qt.qml")
                         || message.contains(QLatin1String("qrc:/"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml) {
        QMutexLocker lock(&s_mutex);
        if (s_sink)
            s_sink->append(message);
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

QmlViewLoader::QmlViewLoader() : m_engine(std::make_unique<QQmlEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->setOutputWarningsToStandardError(true);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(),
                     [this](const QList<QQmlError> &errors) {
                         for (const QQmlError &error : errors)
                             m_warnings.append(error.toString());
                     });
    QMutexLocker lock(&s_mutex);
    s_sink = &m_warnings;
    s_previous = qInstallMessageHandler(handler);
}

QmlViewLoader::~QmlViewLoader()
{
    {
        QMutexLocker lock(&s_mutex);
        s_sink = nullptr;
    }
    qInstallMessageHandler(s_previous);
}

std::unique_ptr<QObject> QmlViewLoader::load(const QString &pathInModule,
                                             const QVariantMap &initialProperties)
{
    QQmlComponent component(m_engine.get(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/") + pathInModule));
    if (component.isError()) {
        for (const QQmlError &error : component.errors())
            m_warnings.append(error.toString());
        return nullptr;
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties(initialProperties));
    if (!object) {
        for (const QQmlError &error : component.errors())
            m_warnings.append(error.toString());
        return nullptr;
    }
    QCoreApplication::processEvents();
    return object;
}
