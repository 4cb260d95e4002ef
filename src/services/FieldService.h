#pragma once

#include "services/AbstractFieldService.h"

#include <QHash>
#include <QPointer>
#include <optional>

class JiraAPIClient;

// Field definitions and create metadata, cached in memory. The caches belong
// to one site and one signed-in user: clearSession() (sign-out, another
// site) empties them, and a cache filled for another cloud id than the
// client's current one is never served. A fetch still in flight when the
// session changes does not store its result.
class FieldService : public AbstractFieldService
{
    Q_OBJECT
public:
    static constexpr int createMetaPageSize = 100;
    static constexpr int maxCreateMetaPages = 100;

    explicit FieldService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<QList<JiraField>> fetchFields(bool forceRefresh) override;
    QCoro::Task<CreateMetaResponse> fetchCreateMeta(QString projectKey, QString issueTypeId) override;
    void clearSession() override;

private:
    // Drops the caches when the client now talks to another site.
    void dropCachesOfOtherSite();
    std::optional<QString> currentCloudId() const;

    QPointer<JiraAPIClient> m_client;
    std::optional<QList<JiraField>> m_cachedFields;
    QHash<QString, CreateMetaResponse> m_cachedCreateMeta;
    std::optional<QString> m_cacheCloudId;
    quint64 m_generation = 0;
};
