#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The user's preferences: one JSON object in "preferences.json" in the
// app's config folder. Values keep their JSON kind (Boolean, number,
// string, array, object), so a reader can tell a stored Boolean from the
// text "false" and fall back to its default instead of parsing text.
// A change is written to disk at once, or, for a value that a drag or a
// slider changes many times a second, once it has settled: each write
// syncs the whole file to disk, which a drag must not wait for at every
// move. A change still waiting is written with the next write, and when
// the store goes (at quit).
//
// One store is shared by everything that keeps preferences (AppSettings,
// the window frame, the usage-data consent, the sidebar). Readers do not
// listen to the store: each reads what it needs when it is built.
class PreferencesStore
{
public:
    // Reads the file; a missing file gives an empty store. A file that
    // cannot be read whole (cut short, not a JSON object, not readable) is
    // set aside under a new name beside it, never overwritten: the members
    // that could be read from its start are kept and written to a new file
    // at once. When it cannot be set aside, it stays where it is and nothing
    // is written over it in this run.
    explicit PreferencesStore(QString filePath);
    // Writes a change still waiting.
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    // When a change reaches the disk: at once, or once no other change has
    // come for settleDelayMs.
    enum class Write { AtOnce, WhenSettled };
    static constexpr int settleDelayMs = 500;

    // The file in the app's config folder ("preferences.json").
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString &key) const { return m_values.contains(key); }
    // Undefined when the key is missing.
    QJsonValue value(const QString &key) const { return m_values.value(key); }

    // Stores at once and writes as `write` says (with any change still
    // waiting). A non-finite number cannot be written as JSON: it is kept in
    // memory for this run and written as null, which reads as "not a
    // number" (the reader's default) next time.
    void setValue(const QString &key, const QJsonValue &value, Write write = Write::AtOnce);
    void remove(const QString &key);
    // Writes a change still waiting now (at quit).
    void flush();
    bool hasWaitingChange() const { return m_settle && m_settle->isActive(); }

    // Typed reads for the common kinds; std::nullopt when the key is
    // missing or holds another kind. Integers are whole numbers within the
    // 64-bit range; text is never converted.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;

    static std::optional<qint64> toInteger(const QJsonValue &value);

    // Whether the file found at start was damaged, and where it is now (the
    // copy set aside, or the file itself when it could not be moved).
    bool foundDamaged() const { return m_foundDamaged; }
    QString damagedFilePath() const { return m_damagedFilePath; }
    bool damagedFileSetAside() const { return m_foundDamaged && m_damagedFilePath != m_filePath; }

    // Whether the last write failed (the values stay in memory for this
    // run). The listener hears every change of that, with the new state.
    bool writeFailed() const { return m_writeFailed; }
    void setWriteListener(std::function<void(bool failed)> listener) { m_writeListener = std::move(listener); }

private:
    void read();
    void setAside(const QByteArray &contents, const QString &reason);
    void write();
    void setWriteFailed(bool failed);

    QString m_filePath;
    QJsonObject m_values;
    bool m_writeFailed = false;
    bool m_foundDamaged = false;
    QString m_damagedFilePath;
    std::function<void(bool)> m_writeListener;
    // Runs while a change waits to settle.
    std::unique_ptr<QTimer> m_settle;
};
