#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one place attachment content touches the disk: a folder only the user
// can enter (0700) under the system's temporary directory, holding files
// only the user can read (0600). Video copies live there while their
// lightbox is open; other attachments are saved there to open them with the
// default application. The one running instance claims the folder at
// start-up and sweeps away what an earlier run left there; a second start
// (the browser's sign-in hand-off, say) never touches it, since the running
// instance may have those files open.
class PrivateTempFolder
{
public:
    // The application's folder: "tavolin-<user id>" in the temporary directory.
    static PrivateTempFolder &instance();
    explicit PrivateTempFolder(QString root);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    const QString &root() const { return m_root; }

    // Creates the folder when missing; refuses one that is not a plain
    // directory owned by the user (a link, another user's folder) and
    // narrows its permissions to 0700.
    bool ensure() const;
    // Takes the folder for this process (an exclusive lock held until the
    // process ends) and then sweeps it. False, with nothing removed, when
    // another process holds it or the folder cannot be made safe.
    bool claim();
    bool isClaimed() const { return m_lockFd >= 0; }
    // Removes everything inside the folder but the claim's lock file.
    void sweep() const;

    // Writes `data` under the sanitised file name in a fresh subfolder;
    // returns the file's path.
    std::optional<QString> writeFile(const QString &filename, const QByteArray &data) const;
    // A video copy "tavolin-<UUID>.<ext>" (the file name's extension when it
    // is letters and digits only, else "mov"), created new, never over an
    // existing file.
    std::optional<QString> writeVideo(const QString &filename, const QByteArray &data) const;

    // Letters, digits, ".", "-", "_" and spaces; no leading dots, at most
    // 120 characters; "attachment" when nothing is left.
    static QString sanitizedName(const QString &filename);
    static QString videoExtension(const QString &filename);

private:
    static bool writeNew(const QString &path, const QByteArray &data);

    QString m_root;
    int m_lockFd = -1;
};
