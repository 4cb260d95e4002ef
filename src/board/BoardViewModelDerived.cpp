// BoardViewModel: what the board shows. The prepared facts of each issue, the
// filters and the expiry, the lanes of each column, and the rows pushed into
// the columns model.
#include "board/BoardViewModel.h"

#include "board/BoardColumnLookup.h"
#include "board/BoardLogging.h"
#include "board/BoardPreferences.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using BoardColumnLookup::uniqueKey;

// Works out the facts of each issue on a worker thread, so the board need not derive them one by
// one while drawing. The result comes back through m_factsWatcher and is taken over by
// factsPrepared(). Until then factsFor() fills in whatever is asked for.
void BoardViewModel::prepareFacts()
{
    // Raised before the run starts, so a result from an earlier run can be told apart. If run 1
    // ends after run 2 was started, its generation 1 no longer equals 2 and factsPrepared() drops
    // it.
    const quint64 generation = ++m_factsGeneration;
    // The worker reads its own copy of the lists: the issues are implicitly
    // shared and never changed in place, so edits here leave it untouched.
    m_factsWatcher.setFuture(QtConcurrent::run([generation, columns = m_columns] {
        PreparedFacts prepared;
        prepared.generation = generation;
        qsizetype issueCount = 0;
        for (const BoardColumn &column : columns)
            issueCount += column.issues.size();
        prepared.facts.reserve(issueCount);
        for (const BoardColumn &column : columns) {
            for (const JiraIssue &issue : column.issues) {
                // An issue listed in two columns is prepared once. The check comes first because
                // the arguments of try_emplace are evaluated even when the key exists, which would
                // derive the facts a second time.
                if (!prepared.facts.contains(issue.key()))
                    prepared.facts.try_emplace(issue.key(), BoardIssueFacts::of(issue));
            }
        }
        return prepared;
    }));
}

void BoardViewModel::factsPrepared()
{
    PreparedFacts prepared = m_factsWatcher.future().takeResult();
    if (prepared.generation != m_factsGeneration)
        return;
    // Facts prepared here in the meantime are at least as recent as the
    // worker's (an issue updated since keeps its own): they win.
    if (m_facts.size() < prepared.facts.size()) {
        for (auto &[key, facts] : m_facts)
            prepared.facts.insert_or_assign(key, std::move(facts));
        m_facts = std::move(prepared.facts);
    } else {
        m_facts.merge(prepared.facts);
    }
}

// Looks the facts up and, on a miss, derives and stores them, so a later call finds them. The
// reference points into m_facts and lasts as long as that entry does.
const BoardIssueFacts &BoardViewModel::factsFor(const JiraIssue &issue) const
{
    const auto it = m_facts.find(issue.key());
    if (it != m_facts.end())
        return it->second;
    // Not prepared yet, or an issue that never went through the columns.
    auto &facts = const_cast<FactsByKey &>(m_facts);
    return facts.try_emplace(issue.key(), BoardIssueFacts::of(issue)).first->second;
}

// Unlike factsFor(), a miss stores nothing and derives the key alone. This keeps the flat path of
// buildColumnView() free of full facts.
QString BoardViewModel::rowKeyOf(const JiraIssue &issue) const
{
    const auto it = m_facts.find(issue.key());
    return it != m_facts.end() ? it->second.rowKey : BoardIssueFacts::rowKeyOf(issue.key());
}

// Gathers filter, expiry and current time into one rule. Loops should take it once and reuse it,
// so that all their issues are judged at the same moment. Without preferences, or with less than
// one day, expiry gets 0 or the low value and no clock reading.
BoardVisibility BoardViewModel::visibility() const
{
    const qint64 days = m_preferences ? m_preferences->doneColumnExpirationDays() : 0;
    return BoardVisibility(m_filterState, days, days >= 1 ? m_clock() : QDateTime());
}

bool BoardViewModel::matchesFilter(const JiraIssue &issue) const
{
    return visibility().matchesFilter(factsFor(issue));
}

bool BoardViewModel::isExpired(const JiraIssue &issue) const
{
    return visibility().isExpired(factsFor(issue));
}

bool BoardViewModel::isIssueVisible(const JiraIssue &issue) const
{
    return visibility().isVisible(factsFor(issue));
}

BoardLaneMode BoardViewModel::laneMode() const
{
    switch (m_swimlaneStrategy) {
    case SwimlaneStrategy::Epic: return BoardLaneMode::Epic;
    case SwimlaneStrategy::Assignee: return BoardLaneMode::Assignee;
    case SwimlaneStrategy::ParentChild: return BoardLaneMode::Parent;
    default: return BoardLaneMode::Flat;
    }
}

// Fills facts in step with issues: entry n belongs to issue n, and the members of the returned
// lanes are indexes into both lists. The pointers lead into m_facts, so its entries must stay at
// their addresses while later factsFor() calls add more.
QList<BoardLane> BoardViewModel::lanesOf(const QList<JiraIssue> &issues,
                                         QList<const BoardIssueFacts *> &facts) const
{
    facts.clear();
    facts.reserve(issues.size());
    for (const JiraIssue &issue : issues)
        facts.append(&factsFor(issue));
    return BoardLaneGrouping::group(facts, laneMode(), BoardLaneGrouping::laneNameCollator());
}

QList<Swimlane> BoardViewModel::swimlanes(const BoardColumn &column) const
{
    const BoardVisibility rule = visibility();
    QList<JiraIssue> issues;
    if (rule.hidesAnything()) {
        for (const JiraIssue &issue : column.issues) {
            if (rule.isVisible(factsFor(issue)))
                issues.append(issue);
        }
    } else {
        issues = column.issues;
    }
    QList<const BoardIssueFacts *> facts;
    QList<Swimlane> result;
    for (const BoardLane &lane : lanesOf(issues, facts)) {
        Swimlane swimlane;
        swimlane.id = lane.id;
        swimlane.name = lane.name;
        swimlane.color = lane.color;
        // Members count within the filtered list, not within column.issues. With A, B, C and B
        // hidden, member 1 is C.
        for (qsizetype m : lane.members)
            swimlane.issues.append(issues.at(m));
        result.append(swimlane);
    }
    return result;
}

// Collapsing goes by lane id alone, so a lane that appears in several columns folds in all of
// them. That is why recompute() is called without a list of touched columns.
void BoardViewModel::toggleSwimlane(const QString &laneId)
{
    if (m_collapsedSwimlaneIds.contains(laneId))
        m_collapsedSwimlaneIds.remove(laneId);
    else
        m_collapsedSwimlaneIds.insert(laneId);
    emit collapsedSwimlaneIdsChanged();
    recompute();
}

void BoardViewModel::updateExpiryTimer()
{
    if (m_preferences && m_preferences->doneColumnExpirationDays() >= 1)
        m_expiryTimer.start();
    else
        m_expiryTimer.stop();
}

BoardViewModel::ColumnView BoardViewModel::buildColumnView(const BoardColumn &column, const BoardVisibility &rule,
                                                          BoardLaneMode mode, const QCollator &collator) const
{
    ColumnView view;
    const QSet<QString> &hiddenStatuses = m_filterState.hiddenStatusIds;
    // One hidden status is enough to hide the whole column, even if its other statuses are shown.
    view.hidden = rule.hidesAnything() && !hiddenStatuses.isEmpty()
        && std::any_of(column.statusIds.cbegin(), column.statusIds.cend(),
                       [&](const QString &id) { return hiddenStatuses.contains(id); });
    if (view.hidden)
        return view;

    view.shown = column;
    BoardColumnListModel::Column &entry = view.entry;
    entry.id = column.id;
    entry.name = column.name;
    entry.statusIds = column.statusIds;
    entry.minLimit = column.minLimit;
    entry.maxLimit = column.maxLimit;
    QHash<QString, int> seenCards;

    // Everything shown, in one lane: the rows need no facts of the issues.
    if (!rule.hidesAnything() && mode == BoardLaneMode::Flat) {
        entry.issueCount = int(column.issues.size());
        seenCards.reserve(column.issues.size());
        entry.rows.reserve(column.issues.size());
        for (const JiraIssue &issue : column.issues) {
            BoardRow card;
            card.kind = BoardRow::Kind::Card;
            card.issue = issue;
            card.key = uniqueKey(seenCards, rowKeyOf(issue));
            card.laneId = BoardLaneGrouping::flatLaneId;
            entry.rows.append(std::move(card));
        }
        return view;
    }

    QList<const BoardIssueFacts *> facts;
    facts.reserve(column.issues.size());
    if (rule.hidesAnything()) {
        view.shown.issues.clear();
        for (const JiraIssue &issue : column.issues) {
            const BoardIssueFacts &f = factsFor(issue);
            // Both lists grow together, so that a lane member index finds the issue and its facts
            // at the same position.
            if (rule.isVisible(f)) {
                view.shown.issues.append(issue);
                facts.append(&f);
            }
        }
    } else {
        for (const JiraIssue &issue : column.issues)
            facts.append(&factsFor(issue));
    }

    entry.issueCount = int(view.shown.issues.size());
    const QList<BoardLane> lanes = BoardLaneGrouping::group(facts, mode, collator);
    seenCards.reserve(view.shown.issues.size());
    entry.rows.reserve(view.shown.issues.size() + lanes.size());
    for (const BoardLane &lane : lanes) {
        // A lane without a name gets no header and therefore cannot be collapsed: there would be
        // no row left to open it again.
        const bool hasHeader = !lane.name.isEmpty();
        const bool collapsed = hasHeader && m_collapsedSwimlaneIds.contains(lane.id);
        if (hasHeader) {
            BoardRow header;
            header.kind = BoardRow::Kind::LaneHeader;
            header.key = QStringLiteral("h:") + lane.id;
            header.laneId = lane.id;
            header.laneName = lane.name;
            header.laneColor = lane.color;
            header.laneIssueCount = int(lane.members.size());
            header.laneCollapsed = collapsed;
            header.laneSpacedAbove = !entry.rows.isEmpty();
            entry.rows.append(std::move(header));
        }
        // A collapsed lane keeps its header and count but adds no cards. With lanes of 3 and 2
        // named cards and the first collapsed, there are 4 rows (two headers, two cards) while
        // issueCount stays 5.
        if (collapsed)
            continue;
        for (qsizetype m : lane.members) {
            BoardRow card;
            card.kind = BoardRow::Kind::Card;
            card.issue = view.shown.issues.at(m);
            card.key = uniqueKey(seenCards, facts.at(m)->rowKey);
            card.laneId = lane.id;
            entry.rows.append(std::move(card));
        }
    }
    return view;
}

// Null rebuilds all columns. Pass a touched list only when nothing but those issue lists changed:
// the other columns keep rows made under the earlier filter, lane mode and collapsed lanes.
void BoardViewModel::recompute(const QList<qsizetype> *touched)
{
    const BoardVisibility rule = visibility();
    const BoardLaneMode mode = laneMode();
    const QCollator collator = BoardLaneGrouping::laneNameCollator();

    if (!touched || m_columnViews.size() != m_columns.size()) {
        m_columnViews.clear();
        m_columnViews.reserve(m_columns.size());
        for (const BoardColumn &column : std::as_const(m_columns))
            m_columnViews.append(buildColumnView(column, rule, mode, collator));
    } else {
        // Only these columns' issue lists changed; the others keep their rows.
        for (qsizetype i : *touched) {
            if (i >= 0 && i < m_columns.size())
                m_columnViews[i] = buildColumnView(m_columns.at(i), rule, mode, collator);
        }
    }

    QList<BoardColumn> filtered;
    QList<BoardColumnListModel::Column> modelColumns;
    filtered.reserve(m_columnViews.size());
    modelColumns.reserve(m_columnViews.size());
    QHash<QString, int> seenColumns;
    // Puts the columns choice into each key, so the same column id under another choice counts as
    // a different column. Choice 2 and column id 5 start from "2/5".
    const QString board = QString::number(m_columnsChoice) + QLatin1Char('/');
    int visible = 0;
    int total = 0;
    for (qsizetype i = 0; i < m_columnViews.size(); ++i) {
        // Counted before the hidden check, so the total includes hidden columns while the visible
        // count does not.
        total += int(m_columns.at(i).issues.size());
        const ColumnView &view = m_columnViews.at(i);
        if (view.hidden)
            continue;
        visible += int(view.shown.issues.size());
        filtered.append(view.shown);
        // A copy, because m_columnViews keeps its entry for the next partial recompute.
        BoardColumnListModel::Column entry = view.entry;
        entry.key = uniqueKey(seenColumns, board + entry.id);
        modelColumns.append(std::move(entry));
    }

    // The members and the model are brought up to date before derivedChanged is emitted, so its
    // receivers read the new state.
    m_filteredColumns = std::move(filtered);
    m_visibleIssueCount = visible;
    m_totalIssueCount = total;
    m_columnsModel->setColumns(modelColumns);
    emit derivedChanged();
    updateCanvasState();
}

