#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

// Settings the app is deployed with: each value comes from an environment
// variable, else from a string member of the "config.json" file in the app's
// config folder. An empty value counts as absent.
class ConfigSource
{
public:
    enum class Whitespace { Keep, Trim };

    // The real process environment and config file.
    static ConfigSource system();
    // For tests: the given environment and file instead of the real ones.
    ConfigSource(QHash<QString, QString> environment, const QString &configFilePath);

    // A config file that exists but can't be used (unreadable, not a JSON
    // object): its path, the line of the fault (1 when none applies) and
    // what the parser said.
    struct FileProblem
    {
        QString path;
        int line = 1;
        QString detail;
    };
    const std::optional<FileProblem> &fileProblem() const { return m_fileProblem; }

    // The environment's value, else the file's, else an empty string.
    QString value(const char *envName, const char *fileKey, Whitespace whitespace = Whitespace::Keep) const;

private:
    QHash<QString, QString> m_environment;
    QJsonObject m_file;
    std::optional<FileProblem> m_fileProblem;
};
