#include "detail/DetailText.h"

#include "core/FileSizeText.h"
#include "detail/IssueDetailFormat.h"
#include "detail/IssueFieldValues.h"

#include <QDateTime>

QString DetailText::statusColor(const QString &categoryKey)
{
    return IssueDetailFormat::statusCategoryColor(categoryKey);
}

QString DetailText::fileIconName(const QString &mimeType)
{
    return IssueDetailFormat::fileIconName(mimeType);
}

QString DetailText::fileIconColor(const QString &mimeType)
{
    return IssueDetailFormat::fileIconColor(mimeType);
}

QString DetailText::fileExtension(const QString &filename)
{
    return IssueDetailFormat::fileExtension(filename);
}

QString DetailText::byteCount(const QVariant &bytes)
{
    return FileSizeText::of(bytes.isValid() && !bytes.isNull() ? bytes.toLongLong() : -1);
}

QString DetailText::formatDate(const QString &timestamp)
{
    return IssueDetailFormat::formatDate(timestamp);
}

QString DetailText::dueDateText(const QString &dueDate)
{
    return IssueDetailFormat::dueDateText(dueDate);
}

QString DetailText::storyPointsText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return IssueFieldValues::storyPointsDisplay(value.toDouble());
}

QString DetailText::relativeDate(const QString &created, const QDateTime &now)
{
    return IssueDetailFormat::relativeDateText(created, now.isValid() ? now : QDateTime::currentDateTime());
}

QString DetailText::summaryLengthProblem(const QString &summary)
{
    if (summary.size() <= summaryMaxLength)
        return QString();
    return tr("Summary must be less than %1 characters.").arg(summaryMaxLength);
}
