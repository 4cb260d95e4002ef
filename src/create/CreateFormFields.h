#pragma once

#include "create/CreateFieldInfo.h"
#include "create/CreateFormState.h"
#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"
#include "model/JiraUser.h"
#include "services/AllowedValue.h"
#include "services/CreateMetaResponse.h"
#include "services/OptionValue.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class APIError;

// What the create form holds for one project: the value of every field the
// user entered or chose (the fixed rows and the extra rows of the chosen
// type's metadata), the form's own check of them, and what the site said of
// the fields it refused at the last create, kept beside each field until it
// holds another value. The submit reads the fields it sends from here.
//
// Setters compare first and notify only on a change; an extra row that
// changed is also named by its field id (fieldValueChanged).
class CreateFormFields : public QObject
{
    Q_OBJECT

public:
    explicit CreateFormFields(QString projectKey, QObject *parent = nullptr);

    const CreateFormState &state() const { return m_form; }
    const std::optional<CreateMetaResponse> &createMeta() const { return m_form.createMeta; }
    // Sets the metadata the fields are read against (always notifies).
    void setCreateMeta(const CreateMetaResponse &meta);
    // The metadata's defaults: the priority's, and those of the extra rows.
    // The other fixed rows keep what they hold.
    void applyDefaults(const CreateMetaResponse &meta);
    QList<CreateFieldInfo> additionalFields() const;
    bool hasValue(const QString &fieldId) const { return m_form.hasValue(fieldId); }

    // --- Fixed rows ---------------------------------------------------------
    const QString &summary() const { return m_form.summary; }
    void setSummary(const QString &summary);
    const std::optional<ADFDocument> &description() const { return m_form.description; }
    void setDescription(const std::optional<ADFDocument> &description);
    QString descriptionText() const;
    // Plain text becomes one paragraph; an empty text is no description.
    void setDescriptionText(const QString &text);
    void setSelectedPriority(const std::optional<AllowedValue> &priority);
    QString selectedPriorityId() const { return m_form.selectedPriority ? m_form.selectedPriority->id : QString(); }
    // An id the priority field does not offer clears it.
    void setSelectedPriorityId(const QString &id);
    void setSelectedAssignee(const std::optional<JiraUser> &user);
    const QStringList &labels() const { return m_form.labels; }
    void setLabels(const QStringList &labels);
    void setSelectedFixVersions(const QList<AllowedValue> &versions);
    QStringList selectedFixVersionIds() const;
    void setSelectedFixVersionIds(const QStringList &ids);
    void setSelectedComponents(const QList<AllowedValue> &components);
    QStringList selectedComponentIds() const;
    void setSelectedComponentIds(const QStringList &ids);
    // An invalid date is none.
    void setDueDate(const std::optional<QDate> &date);
    QString dueDateText() const;
    void setDueDateText(const QString &text);
    void setSelectedParent(const std::optional<JiraIssue> &parent);
    OptionValue selectedParentOption() const;

    // --- Extra rows ------------------------------------------------------------
    void setTextValue(const QString &text, const QString &fieldId);
    void setDocumentText(const QString &text, const QString &fieldId);
    void setNumberValue(std::optional<double> number, const QString &fieldId);
    void setDateValue(std::optional<QDate> date, const QString &fieldId);
    void setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId);
    void setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId);
    void setLabelValues(const QStringList &labels, const QString &fieldId);
    void setUserValue(const std::optional<JiraUser> &user, const QString &fieldId);
    // The forms the sheet's controls give: text (a paragraph field stores
    // it as its document), a number or null, "yyyy-MM-dd" or "", option ids
    // ("" for none; ids the field does not offer are left out).
    void setFieldText(const QString &fieldId, const QString &text);
    void setFieldNumber(const QString &fieldId, const QVariant &number);
    void setFieldDate(const QString &fieldId, const QString &date);
    void setFieldOption(const QString &fieldId, const QString &optionId);
    void setFieldOptions(const QString &fieldId, const QStringList &optionIds);

    // --- A form kept from an earlier session ----------------------------------
    // The form holds something the user typed or chose.
    bool hasTypedForm() const;
    // The kept values go over what the form holds; of the extra rows only
    // those the current metadata still has.
    void restore(const CreateFormState &kept);

    // --- Checks and messages ----------------------------------------------------
    // The fields as the create request sends them.
    QMap<QString, AnyCodableValue> requestFields(const QString &issueTypeId) const;
    // The form's own check: true when nothing is missing.
    bool validate();
    const QMap<QString, QString> &validationErrors() const { return m_validationErrors; }
    void clearValidation();
    // The message shown under each field: the form's own check, else what
    // the site said when it refused the field ("Release notes: ...").
    QMap<QString, QString> fieldMessages() const;
    // What the site said of the fields it refused in `refusal` (a 400 reply
    // to the create that sent `sent`), kept beside them; returns the message
    // naming them by their names in the metadata.
    QString keepRefusal(const APIError &refusal, const QMap<QString, AnyCodableValue> &sent);
    void forgetRefusal();
    // After an edit: a refused field's message goes once the field holds
    // another value than the one refused.
    void dropAnsweredRefusals(const QString &issueTypeId);
    // After an edit: a message of the form's own check goes once its field
    // is given a value. False when there were no such messages.
    bool recheckValidation();

signals:
    void createMetaChanged();
    void summaryChanged();
    void descriptionChanged();
    void selectedPriorityChanged();
    void selectedAssigneeChanged();
    void labelsChanged();
    void selectedComponentsChanged();
    void selectedFixVersionsChanged();
    void dueDateChanged();
    void selectedParentChanged();
    // The extra row of `fieldId` holds another value (additionalFieldValuesChanged follows).
    void fieldValueChanged(const QString &fieldId);
    void additionalFieldValuesChanged();
    // The validation errors or the refused fields changed.
    void messagesChanged();

private:
    void extraValueChanged(const QString &fieldId);
    // Applies `change` to the form; notifies when the extra values differ after it.
    void changeExtraValue(const QString &fieldId, const std::function<void(CreateFormState &)> &change);
    void setValidationErrors(const QMap<QString, QString> &errors);
    void setRefusedFields(const QMap<QString, QString> &messages, const QMap<QString, AnyCodableValue> &sent);
    std::optional<AllowedValue> allowedValue(const QString &fieldId, const QString &optionId) const;
    QList<AllowedValue> allowedValuesById(const QString &fieldId, const QStringList &ids) const;

    const QString m_projectKey;
    CreateFormState m_form;
    QMap<QString, QString> m_validationErrors;
    // The fields the site refused at the last create, each with its message
    // (naming the field) and the value sent.
    QMap<QString, QString> m_refusedFields;
    QMap<QString, AnyCodableValue> m_refusedValues;
};
