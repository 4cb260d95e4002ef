#pragma once

#include <QString>

// The usage events, sent under exactly these names.
enum class AnalyticsEvent {
    StatusChanged,
    CardReordered,
    IssueOpened,
    IssueCreated,
    FieldEdited,
    CommentAdded,
    AttachmentsUploaded,
    IssueDeleted,
    IssueArchived,
    SignedIn,
    SignedOut,
};

inline QString analyticsEventName(AnalyticsEvent event)
{
    switch (event) {
    case AnalyticsEvent::StatusChanged: return QStringLiteral("status_changed");
    case AnalyticsEvent::CardReordered: return QStringLiteral("card_reordered");
    case AnalyticsEvent::IssueOpened: return QStringLiteral("issue_opened");
    case AnalyticsEvent::IssueCreated: return QStringLiteral("issue_created");
    case AnalyticsEvent::FieldEdited: return QStringLiteral("field_edited");
    case AnalyticsEvent::CommentAdded: return QStringLiteral("comment_added");
    case AnalyticsEvent::AttachmentsUploaded: return QStringLiteral("attachments_uploaded");
    case AnalyticsEvent::IssueDeleted: return QStringLiteral("issue_deleted");
    case AnalyticsEvent::IssueArchived: return QStringLiteral("issue_archived");
    case AnalyticsEvent::SignedIn: return QStringLiteral("signed_in");
    case AnalyticsEvent::SignedOut: return QStringLiteral("signed_out");
    }
    return {};
}
