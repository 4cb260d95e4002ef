#pragma once

#include <QtQml/qqmlregistration.h>

#include "core/AnalyticsEvent.h"
#include "detail/EditingFieldSet.h"
#include "model/ADFDocument.h"
#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraTransition.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class ADFDocumentBinding;
Q_MOC_INCLUDE("richtext/ADFDocumentBinding.h")
class AbstractIssueService;
class SessionDrafts;

// The field of the shown issue in edit mode, the drafts its editor works on,
// and the saves: the edits part of the detail panel. Its view model owns one
// and hands it what it needs of the panel (`Panel`): the issue shown, and
// where the outcome of a change goes.
//
// Work in progress belongs to its issue: a changed draft that the user leaves
// without saving or cancelling (by editing another field or opening another
// issue) is kept for that issue and field and comes back when they edit it
// again; the field being edited when the user left an issue with a kept
// draft or a save error opens again when they come back. Save errors are
// likewise kept with their issue. Outcomes of saves land in `saveError`;
// every property follows the change rule: an equal assignment notifies
// nothing.
class IssueFieldEdits : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the issue detail view model")

    // The field in edit mode; None while no field is.
    Q_PROPERTY(EditingField editingField READ editingFieldValue NOTIFY editingFieldChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString saveError READ saveErrorText WRITE setSaveErrorText NOTIFY saveErrorChanged)
    // The field whose value the site refused (None when no field's was),
    // which saveError names: said beside that field's editor.
    Q_PROPERTY(EditingField refusedField READ refusedFieldValue NOTIFY saveErrorChanged)
    // What a save whose reply was lost came to, when reading the issue back
    // found it made: said once, not as an error ("" for none).
    Q_PROPERTY(QString saveNotice READ saveNoticeText NOTIFY saveNoticeChanged)
    // The fields of the open issue (EditingField values) whose save or
    // status change awaits the site's reply, or the read of the issue after
    // a lost one.
    Q_PROPERTY(EditingFieldSet pendingFields READ pendingFieldSet NOTIFY pendingFieldsChanged)
    Q_PROPERTY(QString draftSummary READ draftSummary WRITE setDraftSummary NOTIFY draftSummaryChanged)
    Q_PROPERTY(QString draftDescriptionText READ draftDescriptionText WRITE setDraftDescriptionText NOTIFY draftDescriptionChanged)
    // The description draft as the rich-text editor edits it: the whole
    // document, so saving keeps its formatting.
    Q_PROPERTY(ADFDocumentBinding *descriptionDraft READ descriptionDraft CONSTANT)
    Q_PROPERTY(QStringList draftLabels READ draftLabels WRITE setDraftLabels NOTIFY draftLabelsChanged)
    Q_PROPERTY(QString draftLabelInput READ draftLabelInput WRITE setDraftLabelInput NOTIFY draftLabelInputChanged)
    Q_PROPERTY(QString draftStoryPoints READ draftStoryPoints WRITE setDraftStoryPoints NOTIFY draftStoryPointsChanged)
    Q_PROPERTY(QDate draftDueDate READ draftDueDate WRITE setDraftDueDate NOTIFY draftDueDateChanged)
    Q_PROPERTY(QString draftDueDateText READ draftDueDateText WRITE setDraftDueDateText NOTIFY draftDueDateChanged)
    Q_PROPERTY(bool draftHasDueDate READ draftHasDueDate WRITE setDraftHasDueDate NOTIFY draftHasDueDateChanged)
    Q_PROPERTY(QStringList selectedVersionIds READ selectedVersionIds WRITE setSelectedVersionIds NOTIFY selectedVersionIdsChanged)
    // The fields of the open issue (EditingField values) holding a kept draft.
    Q_PROPERTY(EditingFieldSet keptDraftFields READ keptDraftFieldSet NOTIFY keptDraftsChanged)

public:
    enum class EditingField {
        // No field: what QML reads while none is in edit mode, or none was
        // refused. Opening it opens nothing; setting it closes the editor.
        None = -1,
        Summary,
        Description,
        Assignee,
        Labels,
        FixVersions,
        StoryPoints,
        DueDate,
        Priority,
        IssueType,
        Status,
    };
    Q_ENUM(EditingField)

    // What the edits need of the panel that shows the issue.
    class Panel
    {
    public:
        virtual ~Panel() = default;
        // The key of the issue open in the panel (nothing when none is), and
        // the issue once it has loaded.
        virtual const std::optional<QString> &openIssueKey() const = 0;
        virtual const std::optional<JiraIssue> &shownIssue() const = 0;
        // Today, by the panel's clock: where a new due date starts.
        virtual QDate today() const = 0;
        // The key under which this site keeps story points (nothing when not
        // known), and the shown issue's story points.
        virtual std::optional<QString> storyPointsFieldKey() const = 0;
        virtual std::optional<double> shownStoryPoints() const = 0;
        // The site's name of a field (nothing when the site's fields are not known).
        virtual std::optional<QString> siteFieldName(const QString &fieldKey) const = 0;
        // The fix versions editor opens again: it offers the project's versions.
        virtual void versionsWanted() = 0;
        // Where work that outlives the session is kept (none: it is not).
        virtual SessionDrafts *draftsOfSession() const = 0;
        virtual void sendEditEvent(AnalyticsEvent event, const QVariantMap &properties) = 0;
        // The open issue as the site holds it after a change.
        virtual void showChangedIssue(const JiraIssue &issue) = 0;
        // Tells the panel's owner of an issue changed here (whether shown or not).
        virtual void announceChangedIssue(const JiraIssue &issue) = 0;
        // Fetches the issue with this key again; it is shown while it is the
        // open one. Gives what was fetched (nothing on failure).
        virtual QCoro::Task<std::optional<JiraIssue>> fetchIssueAgain(QString key) = 0;
        // A change of the issue `key` that its card shows (its status) has
        // been sent, or has ended: its card shows as pending meanwhile.
        virtual void cardChangeOfIssueStarted(const QString &key) = 0;
        virtual void cardChangeOfIssueEnded(const QString &key) = 0;
        // The site answered that the issue `key` is not there (deleted, or
        // moved where the user can't see it): the panel turns read-only.
        virtual void issueFoundGone(const QString &key) = 0;
    };

    IssueFieldEdits(Panel *panel, AbstractIssueService *issueService, QObject *parent = nullptr);

    const std::optional<EditingField> &editingField() const { return m_editingField; }
    void setEditingField(const std::optional<EditingField> &field);
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    void setSaveError(const std::optional<QString> &message,
                      const std::optional<EditingField> &refusedField = std::nullopt);
    const std::optional<QString> &saveNotice() const { return m_saveNotice; }
    void setSaveNotice(const std::optional<QString> &message);

    const QString &draftSummary() const { return m_draftSummary; }
    void setDraftSummary(const QString &text);
    const std::optional<ADFDocument> &draftDescription() const { return m_draftDescription; }
    void setDraftDescription(const std::optional<ADFDocument> &document);
    ADFDocumentBinding *descriptionDraft() const { return m_descriptionDraft; }
    const QStringList &draftLabels() const { return m_draftLabels; }
    void setDraftLabels(const QStringList &labels);
    const QString &draftLabelInput() const { return m_draftLabelInput; }
    void setDraftLabelInput(const QString &text);
    const QString &draftStoryPoints() const { return m_draftStoryPoints; }
    void setDraftStoryPoints(const QString &text);
    QDate draftDueDate() const { return m_draftDueDate; }
    void setDraftDueDate(const QDate &date);
    // The draft due date as "yyyy-MM-dd" (what the date picker edits).
    QString draftDueDateText() const;
    void setDraftDueDateText(const QString &text);
    bool draftHasDueDate() const { return m_draftHasDueDate; }
    void setDraftHasDueDate(bool value);
    // The chosen fix versions in the order the user chose them (the issue's
    // own order for those it already had); no id twice.
    const QStringList &selectedVersionIds() const { return m_selectedVersionIds; }
    void setSelectedVersionIds(const QStringList &ids);
    // Puts `field` of the shown issue in edit mode: the field left keeps its
    // draft, the new one starts from its kept draft or from the issue.
    void startEditing(EditingField field);

    // --- The issue shown changes ----------------------------------------------------
    // Leaves the open issue: keeps its edit and error.
    void keepOpenIssueWork();
    // Takes up what was kept for the issue just opened (its save error).
    void restoreKeptWork(const QString &key);
    // Enters edit mode again for the field left with a kept draft or error,
    // once the issue with this key is shown.
    void resumeEditing(const QString &key);
    // A failure on the issue with this key: shown when it is open (beside
    // `refusedField`'s editor when the site refused that field), otherwise
    // kept until it is.
    void reportSaveError(const QString &key, const QString &message,
                         const std::optional<EditingField> &refusedField = std::nullopt);
    // A notice for the issue with this key: shown when it is open.
    void reportSaveNotice(const QString &key, const QString &message);

    // --- Work that outlives the session (in the panel's session drafts) ----------
    // The session ends: the unsaved field drafts of every issue, the edit in
    // progress included, and the open issue go to the session's drafts.
    void keepWorkForNextSession();
    // Field drafts not saved: the edit in progress when it differs from the
    // issue, and the drafts kept for any issue.
    bool hasUnsavedWork() const;
    // Takes up the field drafts an earlier session left; they come back as
    // their issues are opened. Gives the issue that was open ("" for none).
    QString takeUpWorkOfEarlierSession();

    // --- Saves ----------------------------------------------------------------
    QCoro::Task<void> saveField(QString fieldKey, AnyCodableValue value);
    QCoro::Task<void> saveSummary();
    QCoro::Task<void> saveDescription();
    QCoro::Task<void> saveLabels();
    QCoro::Task<void> saveStoryPoints();
    QCoro::Task<void> saveDueDate();
    QCoro::Task<void> saveFixVersions();
    QCoro::Task<void> changeStatus(JiraTransition transition);
    QCoro::Task<void> changeIssueType(JiraIssueType issueType);

    // --- QML forms ----------------------------------------------------------------
    QString editingFieldName() const;
    EditingField editingFieldValue() const { return m_editingField.value_or(EditingField::None); }
    EditingField refusedFieldValue() const { return m_refusedField.value_or(EditingField::None); }
    EditingFieldSet pendingFieldSet() const;
    EditingFieldSet keptDraftFieldSet() const;
    QString saveErrorText() const { return m_saveError.value_or(QString()); }
    void setSaveErrorText(const QString &text);
    QString saveNoticeText() const { return m_saveNotice.value_or(QString()); }
    Q_INVOKABLE void dismissSaveNotice() { setSaveNotice(std::nullopt); }
    QString draftDescriptionText() const;
    void setDraftDescriptionText(const QString &plainText);

    static QString editingFieldName(EditingField field);

signals:
    void editingFieldChanged();
    void isSavingChanged();
    void saveErrorChanged();
    void saveNoticeChanged();
    void pendingFieldsChanged();
    void draftSummaryChanged();
    void draftDescriptionChanged();
    void draftLabelsChanged();
    void draftLabelInputChanged();
    void draftStoryPointsChanged();
    void draftDueDateChanged();
    void draftHasDueDateChanged();
    void selectedVersionIdsChanged();
    void keptDraftsChanged();

private:
    // The values one field's editor works on; only the members of that
    // field are filled.
    struct FieldDraft
    {
        QString summary;
        std::optional<ADFDocument> description;
        QStringList labels;
        QString labelInput;
        QStringList versionIds;
        QString storyPoints;
        QDate dueDate;
        bool hasDueDate = false;
        friend bool operator==(const FieldDraft &, const FieldDraft &) = default;
    };
    // The field drafts a session leaves behind.
    struct SessionWork
    {
        QString openIssueKey;
        QHash<QString, QMap<EditingField, FieldDraft>> drafts;
        QHash<QString, EditingField> resumeFields;
    };
    bool isOpen(const QString &key) const;
    static bool hasDraft(EditingField field);
    FieldDraft draftFromIssue(EditingField field) const;
    FieldDraft currentDraft(EditingField field) const;
    void applyDraft(EditingField field, const FieldDraft &draft);
    // Keeps the draft of the field in edit mode when it differs from the
    // issue (forgets a kept one that does not).
    void keepEditedDraft();
    // Each field of the panel, once: the key the site knows it by (none for
    // the story points, whose key each site picks, nor for the status, which
    // changes by transition), its name (editingFieldName) and its title in
    // a message (translated by tr()).
    struct FieldNames
    {
        EditingField field;
        const char *jiraKey;
        const char *name;
        const char *title;
    };
    static const QList<FieldNames> &fieldNames();
    static std::optional<EditingField> fieldOfKey(const QString &fieldKey, const std::optional<QString> &storyPointsKey);

    // isSaving holds while any save or status change runs: the editors stay
    // read-only until the last one has ended, whichever ends first. The
    // field of the issue `key` shows as pending meanwhile.
    void saveStarted(const QString &key, std::optional<EditingField> field);
    void saveEnded(const QString &key, std::optional<EditingField> field);
    // The one-field update of the issue with this key.
    // `field` is the editor the value came from, when known.
    QCoro::Task<void> saveFieldOn(QString key, QString fieldKey, AnyCodableValue value,
                                  std::optional<EditingField> field);
    // A change made on `key`: ends the editing of `field` (of any field when
    // not known) and forgets its kept draft.
    void concludeEdit(const QString &key, std::optional<EditingField> field);
    // After a save or status change on `key`: concludeEdit, then fetches the
    // issue again, tells the panel's owner of the saved issue and clears
    // isSaving.
    QCoro::Task<void> finishSave(QString key, std::optional<EditingField> field);
    // The issue read back after a change whose reply was lost: shown when it
    // is the open one, and handed to the panel's owner.
    void showReadBack(const QString &key, const JiraIssue &issue);
    // The name a message gives the field saved under this key.
    QString fieldTitle(const QString &fieldKey) const;
    // The message of a refused save, naming each field the site refused by
    // its name (the failure text as it is when the site named none).
    QString refusalNamingFields(const std::exception_ptr &error, const QString &failure) const;
    // A change refused because the issue is no longer on the site: says so
    // (what was typed stays) and tells the panel. False for any other refusal.
    bool reportIssueGone(const QString &key, const std::exception_ptr &error);
    // Whether `error` is the site's refusal of the field saved under `fieldKey`.
    static bool refusesField(const std::exception_ptr &error, const QString &fieldKey);

    Panel *m_panel;
    AbstractIssueService *m_issueService;

    std::optional<EditingField> m_editingField;
    bool m_isSaving = false;
    int m_runningSaves = 0;
    std::optional<QString> m_saveError;
    std::optional<EditingField> m_refusedField;
    std::optional<QString> m_saveNotice;
    // Per issue key: the fields with a change awaiting its reply (how many).
    QHash<QString, QMap<EditingField, int>> m_pendingFields;
    QString m_draftSummary;
    std::optional<ADFDocument> m_draftDescription;
    ADFDocumentBinding *m_descriptionDraft = nullptr;
    QStringList m_draftLabels;
    QString m_draftLabelInput;
    QString m_draftStoryPoints;
    QDate m_draftDueDate;
    bool m_draftHasDueDate = false;
    QStringList m_selectedVersionIds;

    // Per issue key: drafts left unsaved, the field to resume editing and
    // the save error.
    QHash<QString, QMap<EditingField, FieldDraft>> m_keptDrafts;
    QHash<QString, EditingField> m_resumeField;
    QHash<QString, QString> m_keptSaveErrors;
};
