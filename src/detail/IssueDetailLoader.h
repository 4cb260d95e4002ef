#pragma once

#include "model/JiraIssue.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AbstractIssueService;
class IssueCommentThread;

// The loading of the issue the detail panel shows: opening an issue (the
// issue and its comments read at the same time), reading it again (a retry,
// the refresh that follows the site, the read after a change), whether a
// read is under way, and which issues the site no longer has. The panel's
// view model owns one and shows what it reads (`Panel`).
//
// A reply for an issue that is no longer open is handed to the caller only:
// it neither lands in the panel nor touches its loading state or message.
class IssueDetailLoader : public QObject
{
    Q_OBJECT

public:
    // What the loader needs of the panel that shows the issue.
    class Panel
    {
    public:
        virtual ~Panel() = default;
        // The key of the issue open in the panel (nothing when none is), and
        // the issue once it has loaded.
        virtual const std::optional<QString> &openIssueKey() const = 0;
        virtual const std::optional<JiraIssue> &shownIssue() const = 0;
        // Another issue opens: the work on the one left stays with it, the
        // key becomes `key` and no issue is shown yet.
        virtual void switchToIssue(const QString &key) = 0;
        // The issue just opened takes up what was kept for it (its work,
        // its pending files); the rest starts afresh. Counts the opening.
        virtual void takeUpIssue(const QString &key) = 0;
        // The issue with this key is shown: an edit left on it opens again.
        virtual void resumeWorkOn(const QString &key) = 0;
        // The open issue as the site holds it.
        virtual void showLoadedIssue(const JiraIssue &issue) = 0;
        // The open issue could not be read: the sentence the panel says.
        virtual void sayLoadFailure(const QString &message) = 0;
    };

    IssueDetailLoader(Panel *panel, AbstractIssueService *issueService, IssueCommentThread *comments,
                      QObject *parent = nullptr);

    // A read of the open issue is under way.
    bool isLoadingIssue() const { return m_isLoadingIssue; }
    // The issue with this key answered "not found" since the session began
    // (and has not been read since).
    bool isGone(const QString &key) const { return m_goneKeys.contains(key); }
    // What the panel says of an issue that is gone.
    static QString goneText(const QString &key);
    // The issue with this key answered "not found": it counts as gone.
    void markGone(const QString &key);

    // Opens an issue: the panel switches to it, "issue_opened" is counted,
    // and the issue and its comments are fetched at the same time. Reopening
    // the key already shown costs nothing (its comments are read again when
    // they failed to load).
    QCoro::Task<void> loadIssue(QString key);
    // Reads the open issue and its comments again (a retry).
    QCoro::Task<void> reload();
    // The board was read again: the open issue and its comments follow the
    // site (a comment being written, and a draft, stay as they are).
    QCoro::Task<void> followSite();
    // Fetches the issue; stores it only while the key is still the open one.
    // Returns what was fetched (nothing on failure).
    QCoro::Task<std::optional<JiraIssue>> refreshIssue(QString key);

signals:
    void isLoadingIssueChanged();
    // The issue with this key turned gone, or came back.
    void goneChanged(const QString &key);

private:
    QCoro::Task<void> fetchIssueAndComments(QString key);
    bool isOpen(const QString &key) const;
    void setIsLoadingIssue(bool value);

    Panel *m_panel;
    AbstractIssueService *m_issueService;
    IssueCommentThread *m_comments;
    bool m_isLoadingIssue = false;
    // The keys that answered "not found" since the session began.
    QSet<QString> m_goneKeys;
};
