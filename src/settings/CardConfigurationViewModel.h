#pragma once

#include "model/JiraField.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AbstractFieldService;
class CardFieldListModel;
class CardFieldPreferences;
Q_MOC_INCLUDE("settings/CardFieldListModel.h")

// The "Additional Fields" section of the Card Appearance tab: loads the
// site's field definitions, keeps those a card can show, and lists the
// fields on the card and the search results, at most `resultLimit` of them.
// Switching a field on or off edits the card's field list in the preferences.
class CardConfigurationViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool isLoadingFields READ isLoadingFields NOTIFY isLoadingFieldsChanged)
    // "" while the last load did not fail.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(bool hasCandidates READ hasCandidates NOTIFY availableFieldsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(CardFieldListModel *chosenFields READ chosenFields CONSTANT)
    Q_PROPERTY(CardFieldListModel *searchResults READ searchResults CONSTANT)
    // How many results are left out past the limit (0: none).
    Q_PROPERTY(int moreResultCount READ moreResultCount NOTIFY listsChanged)
    // What the results list says when it is empty.
    Q_PROPERTY(QString emptyResultsText READ emptyResultsText NOTIFY listsChanged)
    Q_PROPERTY(int resultLimit READ resultLimit CONSTANT)
    // The switches of the card's standard fields (CardFieldCatalog::standardSwitches).
    Q_PROPERTY(QVariantList standardSwitches READ standardSwitches CONSTANT)
    // Whether a site is signed in to, whose fields can be loaded. Without
    // one nothing loads and the fields of the last site are forgotten.
    Q_PROPERTY(bool siteAvailable READ siteAvailable NOTIFY siteAvailableChanged)

public:
    CardConfigurationViewModel(AbstractFieldService *fieldService, CardFieldPreferences *preferences,
                               int resultLimit = 50, QObject *parent = nullptr);
    ~CardConfigurationViewModel() override;

    bool isLoadingFields() const { return m_isLoadingFields; }
    QString loadError() const { return m_loadError; }
    bool hasCandidates() const { return !m_availableFields.isEmpty(); }
    const QList<JiraField> &availableFields() const { return m_availableFields; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    CardFieldListModel *chosenFields() const { return m_chosen; }
    CardFieldListModel *searchResults() const { return m_results; }
    int moreResultCount() const { return m_moreResultCount; }
    QString emptyResultsText() const;
    int resultLimit() const { return m_resultLimit; }
    static QVariantList standardSwitches();
    bool siteAvailable() const { return m_siteAvailable; }
    void setSiteAvailable(bool available);

    // Loads the field definitions (from the service's cache when it has
    // them). A failure keeps the earlier candidates and sets `loadError`.
    QCoro::Task<void> loadFields();
    // The same, for the view: never throws.
    Q_INVOKABLE void reload();

    Q_INVOKABLE void setFieldOnCard(const QString &fieldId, bool onCard);
    Q_INVOKABLE void removeAllFields();

signals:
    void isLoadingFieldsChanged();
    void loadErrorChanged();
    void availableFieldsChanged();
    void searchTextChanged();
    void listsChanged();
    void siteAvailableChanged();

private:
    void setLoading(bool loading);
    void setLoadError(const QString &error);
    void rebuildLists();

    QPointer<AbstractFieldService> m_fieldService;
    QPointer<CardFieldPreferences> m_preferences;
    int m_resultLimit;
    CardFieldListModel *m_chosen;
    CardFieldListModel *m_results;
    QList<JiraField> m_availableFields;
    bool m_isLoadingFields = false;
    QString m_loadError;
    QString m_searchText;
    int m_moreResultCount = 0;
    quint64 m_loadGeneration = 0;
    bool m_siteAvailable = true;
};
