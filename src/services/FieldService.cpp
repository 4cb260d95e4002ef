#include "services/FieldService.h"

#include "services/ServiceLogging.h"
#include "model/JiraFieldsResponse.h"
#include "services/ServiceSupport.h"

FieldService::FieldService(JiraAPIClient *client, QObject *parent)
    : AbstractFieldService(parent), m_client(client)
{
}

std::optional<QString> FieldService::currentCloudId() const
{
    return m_client ? m_client->cloudId() : std::nullopt;
}

void FieldService::dropCachesOfOtherSite()
{
    if (m_cacheCloudId != currentCloudId()) {
        m_cachedFields.reset();
        m_cachedCreateMeta.clear();
        m_cacheCloudId = currentCloudId();
    }
}

void FieldService::clearSession()
{
    m_cachedFields.reset();
    m_cachedCreateMeta.clear();
    m_cacheCloudId.reset();
    ++m_generation;
}

QCoro::Task<QList<JiraField>> FieldService::fetchFields(bool forceRefresh)
{
    dropCachesOfOtherSite();
    if (!forceRefresh && m_cachedFields)
        co_return QList<JiraField>(*m_cachedFields); // a copy: co_return moves from lvalues

    qCDebug(lcFieldService, "Fetching field definitions");
    const QPointer<FieldService> self(this);
    const quint64 generation = m_generation;
    const std::optional<QString> cloudId = currentCloudId();
    auto fieldsTask = ServiceSupport::client(m_client).request<JiraFieldsResponse>(JiraEndpoint::fields());
    const auto reply = co_await std::move(fieldsTask);
    if (self && self->m_generation == generation && self->currentCloudId() == cloudId) {
        self->dropCachesOfOtherSite();
        self->m_cachedFields = reply.fields;
    }
    qCInfo(lcFieldService, "Fetched %lld field definitions", static_cast<long long>(reply.fields.size()));
    co_return reply.fields;
}

QCoro::Task<CreateMetaResponse> FieldService::fetchCreateMeta(QString projectKey, QString issueTypeId)
{
    dropCachesOfOtherSite();
    const QString cacheKey = projectKey + u':' + issueTypeId;
    if (const auto it = m_cachedCreateMeta.constFind(cacheKey); it != m_cachedCreateMeta.constEnd()) {
        qCDebug(lcFieldService, "Using cached create metadata for %s", qUtf8Printable(cacheKey));
        co_return CreateMetaResponse(it.value());
    }
    qCDebug(lcFieldService, "Fetching create metadata for project: %s, issueType: %s", qUtf8Printable(projectKey),
            qUtf8Printable(issueTypeId));

    const QPointer<FieldService> self(this);
    const QPointer<JiraAPIClient> client = m_client;
    const quint64 generation = m_generation;
    const std::optional<QString> cloudId = currentCloudId();

    QMap<QString, CreateMetaField> merged;
    qint64 startAt = 0;
    std::optional<qint64> knownTotal;
    for (int page = 0; page < maxCreateMetaPages; ++page) {
        auto createMetaTask = ServiceSupport::client(client).request<CreateMetaResponse>(
            JiraEndpoint::createMeta(projectKey, issueTypeId, startAt, createMetaPageSize));
        const auto reply = co_await std::move(createMetaTask);
        // Merge first: the last page's fields always reach the result.
        for (auto it = reply.fields.constBegin(); it != reply.fields.constEnd(); ++it)
            merged.insert(it.key(), it.value());

        // Advance by the elements the server sent (a server may send fewer
        // than asked for); an empty page ends the loop.
        const qint64 received = reply.receivedCount;
        if (received == 0)
            break;
        startAt += received;
        if (reply.total) {
            knownTotal = reply.total;
            if (startAt >= *reply.total)
                break;
        } else {
            // Without a total, a short page is the last one.
            const qint64 pageSize = (reply.maxResults && *reply.maxResults > 0 && *reply.maxResults < createMetaPageSize)
                ? *reply.maxResults
                : createMetaPageSize;
            if (received < pageSize)
                break;
            if (knownTotal && startAt >= *knownTotal)
                break;
        }
    }

    CreateMetaResponse result;
    result.fields = std::move(merged);
    result.total = result.fields.size();
    result.receivedCount = result.fields.size();
    if (self && self->m_generation == generation && self->currentCloudId() == cloudId) {
        self->dropCachesOfOtherSite();
        self->m_cachedCreateMeta.insert(cacheKey, result);
    }
    qCInfo(lcFieldService, "Fetched create metadata with %lld fields", static_cast<long long>(result.fields.size()));
    co_return result;
}
