/*
 * Looks up settings in a copy of the environment and a JSON object, both fixed when the
 * ConfigSource is built. The constructor reads the file once and keeps either its object or a
 * FileProblem; a missing file leaves neither. Because value() asks the environment first, settings
 * given there still work when the file is broken.
 */
#include "api/ConfigSource.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <utility>

ConfigSource ConfigSource::system()
{
    QHash<QString, QString> environment;
    const QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    for (const QString &key : processEnvironment.keys())
        environment.insert(key, processEnvironment.value(key));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return ConfigSource(std::move(environment), folder + QStringLiteral("/config.json"));
}

ConfigSource::ConfigSource(QHash<QString, QString> environment, const QString &configFilePath)
    : m_environment(std::move(environment))
{
    QFile config(configFilePath);
    if (!config.exists())
        return;
    if (!config.open(QIODevice::ReadOnly)) {
        m_fileProblem = FileProblem{configFilePath, 1, config.errorString()};
        return;
    }
    const QByteArray bytes = config.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = 1 + int(bytes.left(error.offset).count('\n'));
        m_fileProblem = FileProblem{configFilePath, line, error.errorString()};
        return;
    }
    if (!document.isObject()) {
        m_fileProblem = FileProblem{configFilePath, 1, QStringLiteral("the file does not hold a JSON object")};
        return;
    }
    m_file = document.object();
}

QString ConfigSource::value(const char *envName, const char *fileKey, Whitespace whitespace) const
{
    const auto clean = [whitespace](const QString &text) {
        return whitespace == Whitespace::Trim ? text.trimmed() : text;
    };
    // Cleaned before the test for emptiness: with Trim, a variable of spaces alone falls through
    // to the file, while with Keep it wins.
    const QString fromEnv = clean(m_environment.value(QString::fromLatin1(envName)));
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QJsonValue fromFile = m_file.value(QString::fromLatin1(fileKey));
    // Numbers, booleans and other non-string members are not converted; they count as absent.
    if (fromFile.isString()) {
        const QString text = clean(fromFile.toString());
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
