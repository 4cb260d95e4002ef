#include "app/PreferencesStore.h"

#include "app/AppLogging.h"
#include "core/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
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

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end (one past the closing quote) of the JSON string starting at
// `from`, or -1 when it does not end.
qsizetype endOfString(const QByteArray &text, qsizetype from)
{
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) == '\\')
            ++i;
        else if (text.at(i) == '"')
            return i + 1;
    }
    return -1;
}

// The end of the JSON value starting at `from`, or -1 when it is cut off. A
// number or a literal counts as whole only when something follows it: the
// file may have been cut in its middle.
qsizetype endOfValue(const QByteArray &text, qsizetype from)
{
    if (from >= text.size())
        return -1;
    const char first = text.at(from);
    if (first == '"')
        return endOfString(text, from);
    if (first == '{' || first == '[') {
        int depth = 0;
        for (qsizetype i = from; i < text.size(); ++i) {
            const char c = text.at(i);
            if (c == '"') {
                i = endOfString(text, i);
                if (i < 0)
                    return -1;
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return -1;
    }
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == ',' || c == '}' || c == ']' || isJsonSpace(c))
            return i;
    }
    return -1;
}

// The members of the JSON object at the start of `text` that can be read
// whole, up to the first that cannot: what a file cut short still holds.
// Nothing for text that does not start as an object.
QJsonObject readableMembers(const QByteArray &text)
{
    QJsonObject members;
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto skipSpace = [&] {
        while (i < text.size() && isJsonSpace(text.at(i)))
            ++i;
    };
    skipSpace();
    if (i >= text.size() || text.at(i) != '{')
        return members;
    ++i;
    while (true) {
        skipSpace();
        if (i >= text.size() || text.at(i) != '"')
            return members;
        const qsizetype memberStart = i;
        i = endOfString(text, i);
        if (i < 0)
            return members;
        skipSpace();
        if (i >= text.size() || text.at(i) != ':')
            return members;
        ++i;
        skipSpace();
        const qsizetype valueEnd = endOfValue(text, i);
        if (valueEnd < 0)
            return members;
        // The member alone, read by the JSON parser itself.
        const QByteArray member = '{' + text.mid(memberStart, valueEnd - memberStart) + '}';
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(member, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject() || document.object().size() != 1)
            return members;
        const QJsonObject one = document.object();
        members.insert(one.begin().key(), one.begin().value());
        i = valueEnd;
        skipSpace();
        if (i >= text.size() || text.at(i) != ',')
            return members;
        ++i;
    }
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath) : m_filePath(std::move(filePath))
{
    read();
}

PreferencesStore::~PreferencesStore()
{
    flush();
}

void PreferencesStore::read()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(QByteArray(), file.errorString());
        return;
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setAside(contents, file.errorString());
        return;
    }
    file.close();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError) {
        setAside(contents, error.errorString() + QStringLiteral(" at byte ") + QString::number(error.offset));
        return;
    }
    if (!document.isObject()) {
        setAside(contents, QStringLiteral("not a JSON object"));
        return;
    }
    m_values = document.object();
}

void PreferencesStore::setAside(const QByteArray &contents, const QString &reason)
{
    m_foundDamaged = true;
    m_values = readableMembers(contents);
    const QFileInfo info(m_filePath);
    QString aside;
    for (int attempt = 1; attempt <= 100 && aside.isEmpty(); ++attempt) {
        const QString candidate = info.absoluteFilePath() + QStringLiteral(".damaged")
                                  + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt));
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        // rename() never replaces an existing file.
        if (QFile::rename(m_filePath, candidate))
            aside = candidate;
        else
            break;
    }
    if (aside.isEmpty()) {
        m_damagedFilePath = m_filePath;
        qCWarning(lcSettings, "Preferences file %s is damaged (%s) and could not be set aside; read %d setting(s) "
                              "from it and will not write over it",
                  qPrintable(m_filePath), qPrintable(reason), int(m_values.size()));
        return;
    }
    m_damagedFilePath = aside;
    qCWarning(lcSettings, "Preferences file is damaged (%s): kept it as %s and read %d setting(s) from it",
              qPrintable(reason), qPrintable(aside), int(m_values.size()));
    // What could be read lives on in a new file, also when nothing changes in this run.
    write();
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/preferences.json");
}

void PreferencesStore::setValue(const QString &key, const QJsonValue &value, Write when)
{
    m_values.insert(key, value);
    if (when == Write::AtOnce) {
        write();
        return;
    }
    if (!m_settle) {
        m_settle = std::make_unique<QTimer>();
        m_settle->setSingleShot(true);
        m_settle->setInterval(settleDelayMs);
        QObject::connect(m_settle.get(), &QTimer::timeout, m_settle.get(), [this] { write(); });
    }
    // Each change starts the wait again: a drag is written once it rests.
    m_settle->start();
}

void PreferencesStore::flush()
{
    if (hasWaitingChange())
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
    // The whole file goes out: a change that waited goes with it.
    if (m_settle)
        m_settle->stop();
    if (m_foundDamaged && !damagedFileSetAside()) {
        // The damaged file stays as it is until someone moves it away.
        qCWarning(lcSettings, "Not writing preferences over the damaged file %s", qPrintable(m_filePath));
        setWriteFailed(true);
        return;
    }
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcSettings, "Could not create the preferences folder %s", qPrintable(info.absolutePath()));
        setWriteFailed(true);
        return;
    }
    QJsonObject out;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        out.insert(it.key(), writable(it.value()));
    const QByteArray contents = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // A full disk leaves the last good file as it was.
    QString error;
    if (!SafeFileWrite::replace(m_filePath, contents, &error)) {
        qCWarning(lcSettings, "Could not write preferences: %s", qPrintable(error));
        setWriteFailed(true);
        return;
    }
    setWriteFailed(false);
}
