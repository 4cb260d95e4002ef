#include "support/QmlViewLoader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

namespace {

// Messages that QML emits outside the engine's warnings() signal (binding
// loops, console.warn, type errors at run time, "Component is not ready")
// go through the message handler. One handler is installed while any loader
// lives; each live loader collects what arrives meanwhile.
QMutex s_mutex;
QList<QStringList *> s_sinks;
QtMessageHandler s_previous = nullptr;

bool comesFromQml(const QMessageLogContext &context, const QString &message)
{
    const QByteArray category(context.category ? context.category : "");
    return category == "qml" || category == "js" || category.startsWith("qt.qml")
           || message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String(".qml:"))
           || message.startsWith(QLatin1String("QQmlComponent"));
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && comesFromQml(context, message)) {
        QMutexLocker lock(&s_mutex);
        for (QStringList *sink : std::as_const(s_sinks))
            sink->append(message);
    }
    QtMessageHandler previous;
    {
        QMutexLocker lock(&s_mutex);
        previous = s_previous;
    }
    if (previous)
        previous(type, context, message);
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
    if (s_sinks.isEmpty())
        s_previous = qInstallMessageHandler(handler);
    s_sinks.append(&m_warnings);
}

QmlViewLoader::~QmlViewLoader()
{
    QMutexLocker lock(&s_mutex);
    s_sinks.removeOne(&m_warnings);
    if (s_sinks.isEmpty()) {
        qInstallMessageHandler(s_previous);
        s_previous = nullptr;
    }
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
