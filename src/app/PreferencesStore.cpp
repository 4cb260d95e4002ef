#include "app/PreferencesStore.h"

#include "app/AppLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

QJsonValue writable(const QJsonValue &value)
{
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return QJsonValue(QJsonValue::Null);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(writable(element));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), writable(it.value()));
        return out;
    }
    return value;
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath) : m_filePath(std::move(filePath))
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSettings, "Could not read preferences: %s", qPrintable(file.errorString()));
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcSettings, "Preferences file is not a JSON object, starting with defaults");
        return;
    }
    m_values = document.object();
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/preferences.json");
}

void PreferencesStore::setValue(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    write();
}

void PreferencesStore::remove(const QString &key)
{
    m_values.remove(key);
    write();
}

std::optional<bool> PreferencesStore::boolValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isBool())
        return std::nullopt;
    return stored.toBool();
}

std::optional<qint64> PreferencesStore::toInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives the default for anything but a whole number within
    // the 64-bit range (whole numbers parsed from JSON keep their exact value).
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(sentinel);
    if (whole != sentinel || value.toDouble() == -9223372036854775808.0)
        return whole;
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::integerValue(const QString &key) const
{
    return toInteger(value(key));
}

std::optional<double> PreferencesStore::doubleValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isDouble())
        return std::nullopt;
    return stored.toDouble();
}

std::optional<QString> PreferencesStore::stringValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

std::optional<QStringList> PreferencesStore::stringListValue(const QString &key) const
{
    const QJsonValue stored = value(key);
    if (!stored.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : stored.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

void PreferencesStore::setWriteFailed(bool failed)
{
    if (m_writeFailed == failed)
        return;
    m_writeFailed = failed;
    if (m_writeListener)
        m_writeListener(failed);
}

void PreferencesStore::write()
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcSettings, "Could not create the preferences folder %s", qPrintable(info.absolutePath()));
        setWriteFailed(true);
        return;
    }
    QJsonObject out;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        out.insert(it.key(), writable(it.value()));
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcSettings, "Could not write preferences: %s", qPrintable(file.errorString()));
        setWriteFailed(true);
        return;
    }
    file.write(QJsonDocument(out).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qCWarning(lcSettings, "Could not write preferences: %s", qPrintable(file.errorString()));
        setWriteFailed(true);
        return;
    }
    setWriteFailed(false);
}
