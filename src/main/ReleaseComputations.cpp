/*
 * Computes the lists, counts and texts of a release from values passed in, returning new values
 * and leaving the inputs untouched. Every status category test goes through one helper, which
 * yields an empty key when the status or its category is absent, so progress, done checks and
 * group ranks treat such issues alike. Release dates likewise pass through one strict parser
 * before a due text or version label is built. Grouping by column falls back to grouping by status
 * when there are no columns.
 */
#include "main/ReleaseComputations.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace ReleaseComputations {

namespace {

// Dereferences fixVersions unchecked, so callers must first establish that it has a value.
bool carriesVersion(const JiraIssue &issue, const QString &versionId)
{
    const auto &versions = *issue.fields().fixVersions;
    return std::any_of(versions.cbegin(), versions.cend(),
                       [&](const JiraFixVersion &version) { return version.id == versionId; });
}

QString statusIdOf(const JiraIssue &issue)
{
    return issue.fields().status ? issue.fields().status->id : QString();
}

QString categoryKeyOf(const JiraIssue &issue)
{
    const auto &status = issue.fields().status;
    return status && status->statusCategory ? status->statusCategory->key : QString();
}

} // namespace

QList<JiraIssue> applyIssueUpdate(const JiraIssue &issue, const QList<JiraIssue> &issues, const QString &versionId)
{
    const auto found = std::find_if(issues.cbegin(), issues.cend(),
                                    [&](const JiraIssue &entry) { return entry.key() == issue.key(); });
    const bool known = issue.fields().fixVersions.has_value();
    QList<JiraIssue> result = issues;
    if (found != issues.cend()) {
        // The position found in the input also fits the result, which is still an unmodified copy.
        // Only the first entry with this key is touched.
        const qsizetype index = found - issues.cbegin();
        // The order of the test matters: unknown fix versions short-circuit before carriesVersion
        // would dereference them.
        if (!known || carriesVersion(issue, versionId))
            result[index] = issue;
        else
            result.removeAt(index);
    } else if (known && carriesVersion(issue, versionId)) {
        result.append(issue);
    }
    return result;
}

QList<JiraFixVersion> activeVersions(const QList<JiraFixVersion> &versions)
{
    QList<JiraFixVersion> active;
    for (const JiraFixVersion &version : versions)
        if (!version.archived.value_or(false) && !version.released.value_or(false))
            active.append(version);
    return active;
}

bool isDone(const JiraIssue &issue)
{
    return categoryKeyOf(issue) == QLatin1String("done");
}

ReleaseProgress progress(const QList<JiraIssue> &issues)
{
    // Each issue raises exactly one counter, so total() equals the length of the list.
    ReleaseProgress counts;
    for (const JiraIssue &issue : issues) {
        const QString key = categoryKeyOf(issue);
        if (key == QLatin1String("done"))
            ++counts.done;
        else if (key == QLatin1String("indeterminate"))
            ++counts.inProgress;
        else
            ++counts.toDo;
    }
    return counts;
}

std::optional<QDate> parseReleaseDate(const std::optional<QString> &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!text || !pattern.match(*text).hasMatch())
        return std::nullopt;
    // The pattern fixes only the shape; this conversion rejects impossible dates such as
    // 2024-02-30.
    const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString shortDate(const QDate &date, const QLocale &locale)
{
    // The locale's own short date tells whether the day comes first.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // With "M/d/yy" the day is at 2 and the month at 0, giving "MMM d"; with "dd/MM/yyyy" they are
    // at 0 and 3, giving "d MMM". If either letter is missing, the month comes first.
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    const bool dayFirst = day >= 0 && month >= 0 && day < month;
    return locale.toString(date, dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d"));
}

std::optional<DueDescription> dueDescription(const std::optional<QString> &releaseDate, const QDateTime &now,
                                             const QTimeZone &zone, const QLocale &locale)
{
    const std::optional<QDate> date = parseReleaseDate(releaseDate);
    if (!date || !now.isValid())
        return std::nullopt;
    // The zone decides which day is today: 23:30 UTC on 14 March is already 15 March at UTC+2, so
    // a release dated 15 March is due today there, not tomorrow.
    const QDate today = now.toTimeZone(zone).date();
    // Negative once the date has passed: seen from 15 March, 12 March gives -3, which is negated
    // below for the text.
    const qint64 days = today.daysTo(*date);
    // Four-digit years keep every count far inside an int.
    if (days < 0)
        return DueDescription{QCoreApplication::translate("ReleaseComputations", "overdue by %n day(s)", nullptr, int(-days)),
                              true};
    if (days == 0)
        return DueDescription{QCoreApplication::translate("ReleaseComputations", "due today"), false};
    if (days == 1)
        return DueDescription{QCoreApplication::translate("ReleaseComputations", "due tomorrow"), false};
    if (days <= 7)
        return DueDescription{QCoreApplication::translate("ReleaseComputations", "due in %n day(s)", nullptr, int(days)),
                              false};
    return DueDescription{QCoreApplication::translate("ReleaseComputations", "due %1").arg(shortDate(*date, locale)), false};
}

QString versionLabel(const JiraFixVersion &version, const QLocale &locale)
{
    const std::optional<QDate> date = parseReleaseDate(version.releaseDate);
    // A malformed date is treated like a missing one, leaving the bare name.
    if (!date)
        return version.name;
    return version.name + QStringLiteral(" \u00B7 ") + shortDate(*date, locale);
}

QList<ReleaseIssueGroup> groupByStatus(const QList<JiraIssue> &issues)
{
    struct Bucket
    {
        QString key;
        std::optional<JiraStatus> status;
        int rank = 0;
        qsizetype firstSeen = 0;
        QList<JiraIssue> issues;
    };
    QList<Bucket> buckets;
    // Maps a status id to an index in buckets rather than to a pointer, since appending may move
    // the elements. The indexes hold only until the sort. Issues without a status share the empty
    // key.
    QHash<QString, qsizetype> byKey;
    for (const JiraIssue &issue : issues) {
        const QString key = statusIdOf(issue);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            Bucket bucket;
            bucket.key = key;
            // The first issue seen with a status id supplies the group's name and rank; later ones
            // only join it.
            bucket.status = issue.fields().status;
            const QString category = categoryKeyOf(issue);
            bucket.rank = category == QLatin1String("indeterminate") ? 1 : category == QLatin1String("done") ? 2 : 0;
            bucket.firstSeen = buckets.size();
            // The size before the append is the index the new bucket is about to take.
            found = byKey.insert(key, buckets.size());
            buckets.append(bucket);
        }
        buckets[*found].issues.append(issue);
    }
    // Stability keeps first-seen order within a rank: ranks 2, 1, 0, 1 come out as the third,
    // second, fourth and first bucket.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const Bucket &a, const Bucket &b) { return a.rank < b.rank; });
    QList<ReleaseIssueGroup> groups;
    for (const Bucket &bucket : buckets) {
        groups.append({QStringLiteral("status:") + bucket.key,
                       bucket.status ? bucket.status->name
                                     : QCoreApplication::translate("ReleaseComputations", "No status"), bucket.issues});
    }
    return groups;
}

QList<ReleaseIssueGroup> groupByColumn(const QList<JiraIssue> &issues, const QList<BoardColumn> &columns)
{
    if (columns.isEmpty())
        return groupByStatus(issues);
    // Issues not yet claimed by a column. It shrinks with each match, so a status listed in two
    // columns puts its issues in the earlier one only.
    QList<JiraIssue> rest = issues;
    QList<ReleaseIssueGroup> groups;
    for (const BoardColumn &column : columns) {
        const QSet<QString> statusIds(column.statusIds.cbegin(), column.statusIds.cend());
        QList<JiraIssue> matched;
        QList<JiraIssue> remaining;
        for (const JiraIssue &issue : std::as_const(rest))
            (statusIds.contains(statusIdOf(issue)) ? matched : remaining).append(issue);
        // Skipping the update of rest is harmless here, because with no match remaining holds the
        // same issues.
        if (matched.isEmpty())
            continue;
        rest = remaining;
        // The prefix keeps column group ids distinct from the status and off-board ones, even when
        // the underlying ids are equal.
        groups.append({QStringLiteral("column:") + column.id, column.name, matched});
    }
    if (!rest.isEmpty())
        groups.append({QStringLiteral("offboard"),
                       QCoreApplication::translate("ReleaseComputations", "Not on this board"), rest});
    return groups;
}

} // namespace ReleaseComputations
