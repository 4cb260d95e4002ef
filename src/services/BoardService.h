#pragma once

#include "services/AbstractBoardService.h"
#include "services/BoardIssuePages.h"

#include <QPointer>

class JiraAPIClient;

// Boards and board issues over the agile API, answered from the platform API
// (a virtual board, the project's statuses as columns, a JQL search of the
// project) when the site does not serve the agile API (404, a refusal, a
// reply that does not decode). A transient failure of the list, the
// configuration or an issue page (a server error, time-out or cut reply
// after the client's retries, the rate limit, a token that could not be
// renewed) fails the call instead: the fallback would show a different
// board. A 401 from the agile API switches it off
// until the session changes.
class BoardService : public AbstractBoardService
{
    Q_OBJECT
public:
    static constexpr int issuePageSize = 50;
    static constexpr int boardPageSize = 50;
    // Upper bounds of the paging loops, far above any real board.
    static constexpr int maxIssuePages = 2000;
    static constexpr int maxBoardPages = 200;

    explicit BoardService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<QList<AgileBoard>> fetchBoards(std::optional<QString> projectKey) override;
    QCoro::Task<AgileBoardConfiguration> fetchBoardConfiguration(qint64 boardId,
                                                                 QPointer<RequestWatch> watch = {}) override;
    QCoro::Task<QList<JiraIssue>> fetchBoardIssues(qint64 boardId, std::optional<QString> jql,
                                                   QPointer<RequestWatch> watch = {}) override;

    std::optional<QString> currentProjectKey() const override { return m_currentProjectKey; }
    void setCurrentProjectKey(std::optional<QString> projectKey) override;
    bool agileAPIAvailable() const override { return m_agileAPIAvailable; }
    void clearSession() override;
    // Whether a page that comes back byte for byte as in the last load is
    // taken from that load instead of being decoded again (on by default;
    // off, every load decodes every page).
    void setReusesUnchangedPages(bool reuse);
    // The decoded issue pages a load reuses (when it reuses any): pages
    // fetched ahead are decoded into it.
    std::shared_ptr<BoardIssuePages::PageMemo> pageMemo() const
    {
        return m_reusesUnchangedPages ? m_pageMemo : nullptr;
    }

    // The board that stands for a project when the agile API cannot list boards.
    static AgileBoard virtualBoard(const QString &projectKey);
    // "project = KEY ORDER BY rank ASC", the key quoted when it does not look like one.
    static QString projectIssuesJql(const QString &projectKey);

private:
    QCoro::Task<QList<AgileBoard>> fetchAllBoards();
    QCoro::Task<QList<JiraIssue>> fetchIssuesViaAgile(qint64 boardId, std::optional<QString> jql, quint64 load,
                                                      QPointer<RequestWatch> watch);
    QCoro::Task<AgileBoardConfiguration> buildFallbackConfiguration(QString projectKey, qint64 boardId,
                                                                    QPointer<RequestWatch> watch);
    QCoro::Task<QList<JiraIssue>> fetchIssuesViaJQL(QString projectKey, QPointer<RequestWatch> watch);
    // Switches the agile API off after a 401, unless the session changed meanwhile.
    void noteAgileFailure(const std::exception &error, const char *what, quint64 generation);

    QPointer<JiraAPIClient> m_client;
    bool m_agileAPIAvailable = true;
    std::optional<QString> m_currentProjectKey;
    quint64 m_sessionGeneration = 0;
    quint64 m_issueLoadGeneration = 0;

    // How the last agile load of a board paged, so that a reload of the same
    // board (and filter) asks for its pages together from the start.
    struct LastPaging
    {
        qint64 boardId = 0;
        std::optional<QString> jql;
        BoardIssuePages::Layout layout;
    };
    std::optional<LastPaging> m_lastPaging;
    // The issue pages of the last agile load, by their bytes: a refresh of a
    // board that did not change decodes nothing again.
    std::shared_ptr<BoardIssuePages::PageMemo> m_pageMemo = std::make_shared<BoardIssuePages::PageMemo>();
    bool m_reusesUnchangedPages = true;
};
