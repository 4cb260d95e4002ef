#pragma once

#include <QtQml/qqmlregistration.h>

#include "core/AnalyticsEvent.h"
#include "detail/DetailComment.h"
#include "model/ADFDocument.h"
#include "model/JiraComment.h"
#include "services/ChangeSettling.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AbstractCommentService;
class CommentComposer;
Q_MOC_INCLUDE("detail/CommentComposer.h")

// The comments of the issue the detail panel shows: their list, whether it
// is loading or failed to load, the composer and posting a comment. The
// panel's view model owns one and tells it which issue is open; a reply for
// an issue no longer open is dropped, and a post lands on the issue it was
// written on. Every property follows the change rule: an equal assignment
// notifies nothing.
class IssueCommentThread : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the issue detail view model")

    Q_PROPERTY(QList<DetailComment> comments READ commentsData NOTIFY commentsChanged)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY commentsChanged)
    Q_PROPERTY(bool isLoadingComments READ isLoadingComments NOTIFY isLoadingCommentsChanged)
    // The last read of the open issue's comments failed: what the list shows
    // is not what the site holds.
    Q_PROPERTY(bool commentsFailedToLoad READ commentsFailedToLoad NOTIFY commentsFailedToLoadChanged)
    // The comment being written on the issue the panel shows (each issue has its own).
    Q_PROPERTY(CommentComposer *composer READ composer CONSTANT)

public:
    // The key of the issue open in the panel (nothing when none is).
    using OpenKeySource = std::function<std::optional<QString>()>;
    // Whether the open issue itself has loaded.
    using ShownSource = std::function<bool()>;
    // Where what a post on the open issue came to is said (nothing: clear it).
    using MessageSink = std::function<void(const std::optional<QString> &)>;
    using EventSink = std::function<void(AnalyticsEvent)>;

    IssueCommentThread(AbstractCommentService *service, OpenKeySource openKey, ShownSource issueShown,
                       QObject *parent = nullptr);

    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    void setEventSink(EventSink sink) { m_eventSink = std::move(sink); }
    // Told the key of an issue the site answered "not found" for.
    void setGoneSink(std::function<void(const QString &)> sink) { m_goneSink = std::move(sink); }

    const QList<JiraComment> &comments() const { return m_comments; }
    QList<DetailComment> commentsData() const { return m_commentsData; }
    int commentCount() const { return int(m_comments.size()); }
    bool isLoadingComments() const { return m_isLoading; }
    bool commentsFailedToLoad() const { return m_failed; }
    CommentComposer *composer() const { return m_composer; }

    // Another issue opens: its comments are not known yet.
    void clear();
    // Reads the comments of the issue with this key; `quietly` (a read that
    // follows the site) shows no loading state, the list staying as it is
    // until the answer.
    QCoro::Task<void> loadComments(QString key, bool quietly = false);
    // The open issue's comments failed to load (or to be read again after
    // an unconfirmed post): they count as not loaded, and this reads them
    // again. Does nothing otherwise, nor while the issue itself is not shown.
    QCoro::Task<void> reloadFailedComments();

    // How a comment post ended: whether the comment is on the site, and
    // what to tell the user about it (empty when there is nothing to say).
    struct CommentPost
    {
        bool added = false;
        QString message;
    };
    // Posts a comment on the issue with this key, whichever issue is open
    // by the time it ends. When the server does not confirm the post, the
    // comments are read again: added when the comment is among them. The
    // message sink and the list follow only while `key` is open.
    QCoro::Task<CommentPost> postComment(QString key, ADFDocument document);
    // Posts a comment on the open issue; true when it was added.
    QCoro::Task<bool> addComment(ADFDocument document);

    // The issues with a comment post under way (once for each post), from
    // the request until its outcome is known, the re-read included.
    const QStringList &keysBeingPosted() const { return m_keysBeingPosted; }

signals:
    void keysBeingPostedChanged();
    // A post on `key` ended: whether the comment is on the site.
    void postEnded(const QString &key, bool added);
    void commentsChanged();
    void isLoadingCommentsChanged();
    void commentsFailedToLoadChanged();

private:
    // After a post whose reply was lost, with the comments read again (or
    // not): shows them and says whether the comment is among them.
    CommentPost showUnconfirmedPost(const QString &key,
                                    const SettledChange<QList<JiraComment>, JiraComment> &posted);
    QCoro::Task<CommentPost> sendComment(QString key, ADFDocument document);

    bool isOpen(const QString &key) const;
    void setComments(const QList<JiraComment> &comments);
    void setIsLoading(bool value);
    void setFailed(bool value);
    void say(const std::optional<QString> &message);
    void sendEvent(AnalyticsEvent event);

    AbstractCommentService *m_service;
    OpenKeySource m_openKey;
    ShownSource m_issueShown;
    MessageSink m_messageSink;
    EventSink m_eventSink;
    std::function<void(const QString &)> m_goneSink;
    // Counts the posts that added a comment: a read of the list that began
    // before one of them ended may lack it.
    quint64 m_postsAdded = 0;
    CommentComposer *m_composer = nullptr;
    QList<JiraComment> m_comments;
    QList<DetailComment> m_commentsData;
    bool m_isLoading = false;
    bool m_failed = false;
    quint64 m_generation = 0;
    QStringList m_keysBeingPosted;
};
