#pragma once

// What the main window's tests give it besides the shared service fakes of
// tests/support: in-memory main-window preferences, and builders.

#include "board/BoardTestFakes.h"
#include "main/MainPreferences.h"
#include "support/CallJournal.h"
#include "support/FakeFieldService.h"
#include "support/FakeProjectService.h"
#include "support/FakeUserService.h"

#include <QStringList>

class TestMainPreferences : public MainPreferences
{
public:
    std::optional<QString> projectKey;
    std::optional<qint64> boardId;
    bool refreshEnabled = true;
    qint64 refreshMinutes = 5;
    bool sidebar = true;
    double panelWidth = 520;
    bool boardExpanded = true;
    bool releaseExpanded = true;
    int projectWrites = 0;
    int boardWrites = 0;

    std::optional<QString> selectedProjectKey() const override { return projectKey; }
    void setSelectedProjectKey(const std::optional<QString> &key) override
    {
        projectKey = key;
        ++projectWrites;
    }
    std::optional<qint64> selectedBoardId() const override { return boardId; }
    void setSelectedBoardId(std::optional<qint64> id) override
    {
        boardId = id;
        ++boardWrites;
    }
    bool autoRefreshEnabled() const override { return refreshEnabled; }
    qint64 autoRefreshInterval() const override { return refreshMinutes; }
    bool sidebarVisible() const override { return sidebar; }
    void setSidebarVisible(bool visible) override
    {
        const bool changed = sidebar != visible;
        sidebar = visible;
        if (changed)
            emit sidebarVisibleChanged();
    }
    double detailPanelWidth() const override { return panelWidth; }
    void setDetailPanelWidth(double width) override
    {
        const bool changed = panelWidth != width;
        panelWidth = width;
        if (changed)
            emit detailPanelWidthChanged();
    }
    bool boardSectionExpanded() const override { return boardExpanded; }
    void setBoardSectionExpanded(bool expanded) override { boardExpanded = expanded; }
    bool releaseSectionExpanded() const override { return releaseExpanded; }
    void setReleaseSectionExpanded(bool expanded) override { releaseExpanded = expanded; }

    void setAutoRefresh(bool enabled, qint64 minutes)
    {
        refreshEnabled = enabled;
        refreshMinutes = minutes;
        emit autoRefreshChanged();
    }
};

// --- Builders -----------------------------------------------------------------

// The issues' keys, in order.
inline QStringList keysOf(const QList<JiraIssue> &issues)
{
    QStringList keys;
    for (const JiraIssue &issue : issues)
        keys.append(issue.key());
    return keys;
}

inline JiraProject makeProject(const QString &key, const QString &name)
{
    JiraProject project;
    project.id = QStringLiteral("p-") + key;
    project.key = key;
    project.name = name;
    return project;
}

inline AgileBoard makeBoard(qint64 id, const QString &name, const QString &type = QStringLiteral("kanban"))
{
    AgileBoard board;
    board.id = id;
    board.name = name;
    board.type = type;
    return board;
}

inline JiraFixVersion makeVersion(const QString &id, const QString &name, std::optional<bool> released = std::nullopt,
                                  std::optional<bool> archived = std::nullopt,
                                  std::optional<QString> releaseDate = std::nullopt)
{
    JiraFixVersion version;
    version.id = id;
    version.name = name;
    version.released = released;
    version.archived = archived;
    version.releaseDate = releaseDate;
    return version;
}

inline JiraField makeField(const QString &id, const QString &name)
{
    JiraField field;
    field.id = id;
    field.name = name;
    return field;
}

// An issue of the release list: its key, status category and fix versions
// (none: the reply held no fixVersions member).
inline JiraIssue makeReleaseIssue(const QString &key, const QString &statusId, const QString &category,
                                  std::optional<QStringList> fixVersionIds = QStringList{QStringLiteral("100")})
{
    JiraIssue issue = makeIssue(IssueSpec{key, statusId, QString(), category});
    if (fixVersionIds) {
        QList<JiraFixVersion> versions;
        for (const QString &id : *fixVersionIds)
            versions.append(makeVersion(id, QStringLiteral("Version ") + id));
        issue.mutableFields().fixVersions = versions;
    }
    return issue;
}
