#include "settings/CardConfigurationViewModel.h"

#include "core/ChangeRule.h"
#include "model/UserFacingError.h"
#include "services/AbstractFieldService.h"
#include "settings/CardFieldCatalog.h"
#include "settings/CardFieldListModel.h"
#include "settings/CardFieldPreferences.h"
#include "settings/SettingsLogging.h"

#include <algorithm>

CardConfigurationViewModel::CardConfigurationViewModel(AbstractFieldService *fieldService,
                                                       CardFieldPreferences *preferences, int resultLimit,
                                                       QObject *parent)
    : QObject(parent),
      m_fieldService(fieldService),
      m_preferences(preferences),
      m_resultLimit(std::max(1, resultLimit)),
      m_chosen(new CardFieldListModel(this)),
      m_results(new CardFieldListModel(this))
{
    if (preferences) {
        connect(preferences, &CardFieldPreferences::cardExtraFieldIdsChanged, this,
                &CardConfigurationViewModel::rebuildLists);
    }
}

CardConfigurationViewModel::~CardConfigurationViewModel() = default;

void CardConfigurationViewModel::setSearchText(const QString &text)
{
    if (!assignChanged(this, m_searchText, text, &CardConfigurationViewModel::searchTextChanged))
        return;
    rebuildLists();
}

QString CardConfigurationViewModel::emptyResultsText() const
{
    if (!m_searchText.isEmpty())
        return tr("No fields match \"%1\"").arg(m_searchText);
    return tr("All fields are already on the card");
}

void CardConfigurationViewModel::setSiteAvailable(bool available)
{
    if (m_siteAvailable == available)
        return;
    m_siteAvailable = available;
    if (!available) {
        // A load under way belongs to the site that went.
        ++m_loadGeneration;
        setLoading(false);
        setLoadError(QString());
        if (!m_availableFields.isEmpty()) {
            m_availableFields.clear();
            emit availableFieldsChanged();
            rebuildLists();
        }
    }
    emit siteAvailableChanged();
}

QCoro::Task<void> CardConfigurationViewModel::loadFields()
{
    if (!m_fieldService || !m_siteAvailable)
        co_return;
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    setLoadError(QString());
    QPointer<CardConfigurationViewModel> self(this);
    std::optional<QList<JiraField>> fields;
    QString failure;
    try {
        auto fieldsTask = m_fieldService->fetchFields(false);
        fields = co_await std::move(fieldsTask);
    } catch (const std::exception &error) {
        failure = UserFacingError::describe(error);
    } catch (...) {
        failure = tr("Unknown error");
    }
    // Gone, or a later load took over.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    if (fields) {
        self->m_availableFields = CardFieldCatalog::candidates(*fields);
        emit self->availableFieldsChanged();
        self->rebuildLists();
    } else {
        qCWarning(lcSettingsWindow, "Failed to load fields for the card settings: %s", qUtf8Printable(failure));
        self->setLoadError(failure);
    }
    self->setLoading(false);
}

void CardConfigurationViewModel::reload()
{
    [](QPointer<CardConfigurationViewModel> self) -> QCoro::Task<void> {
        try {
            auto loadTask = self->loadFields();
            co_await std::move(loadTask);
        } catch (...) {
            // loadFields reports its own failures.
        }
    }(this);
}

void CardConfigurationViewModel::setFieldOnCard(const QString &fieldId, bool onCard)
{
    if (!m_preferences)
        return;
    const QStringList ids = m_preferences->cardExtraFieldIds();
    if (onCard && ids.contains(fieldId))
        return;
    m_preferences->setCardExtraFieldIds(CardFieldCatalog::withField(ids, fieldId, onCard));
}

void CardConfigurationViewModel::removeAllFields()
{
    if (m_preferences)
        m_preferences->setCardExtraFieldIds({});
}

void CardConfigurationViewModel::setLoading(bool loading)
{
    assignChanged(this, m_isLoadingFields, loading, &CardConfigurationViewModel::isLoadingFieldsChanged);
}

void CardConfigurationViewModel::setLoadError(const QString &error)
{
    assignChanged(this, m_loadError, error, &CardConfigurationViewModel::loadErrorChanged);
}

void CardConfigurationViewModel::rebuildLists()
{
    const QStringList ids = m_preferences ? m_preferences->cardExtraFieldIds() : QStringList();
    m_chosen->setFields(CardFieldCatalog::chosenFields(m_availableFields, ids));
    const QList<JiraField> results = CardFieldCatalog::searchResults(m_availableFields, ids, m_searchText);
    m_results->setFields(results.mid(0, m_resultLimit));
    m_moreResultCount = std::max(0, int(results.size()) - m_resultLimit);
    emit listsChanged();
}

QVariantList CardConfigurationViewModel::standardSwitches()
{
    return CardFieldCatalog::standardSwitches();
}
