#include "services/ArchiveIssuesResponse.h"

ArchiveIssuesResponse::ArchiveErrors
ArchiveIssuesResponse::ErrorsCodec::decode(const JsonView &value, const CodingPath &path)
{
    try {
        return ArchiveErrors{JsonCodec<QMap<QString, ArchiveErrors::Entry>>::decode(value, path)};
    } catch (const DecodingError &) {
        return ArchiveErrors{};
    }
}

QJsonValue ArchiveIssuesResponse::ErrorsCodec::encode(const ArchiveErrors &value, const CodingPath &path)
{
    return JsonCodec<QMap<QString, ArchiveErrors::Entry>>::encode(value.entries, path);
}

std::optional<QString> ArchiveIssuesResponse::firstErrorMessage() const
{
    if (!errors)
        return std::nullopt;
    for (auto it = errors->entries.constBegin(); it != errors->entries.constEnd(); ++it) {
        if (it.value().message)
            return it.value().message;
    }
    return std::nullopt;
}

bool ArchiveIssuesResponse::reportsNotFound() const
{
    return errors && errors->entries.contains(QStringLiteral("issuesNotFound"));
}
