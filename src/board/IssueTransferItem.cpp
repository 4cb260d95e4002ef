/*
 * Turns a dragged issue card into MIME data and back. Writing goes through toJson and reading
 * through tryFromJson, and both sides take the format name from mimeType, so they always agree on
 * it.
 */
#include "board/IssueTransferItem.h"

#include "core/AppIdentity.h"

#include <QMimeData>

QString IssueTransferItem::mimeType()
{
    static const QString type = AppIdentity::issueDragMimeType();
    return type;
}

QByteArray IssueTransferItem::toJson() const
{
    return encodeJson(*this);
}

IssueTransferItem IssueTransferItem::fromJson(const QByteArray &json)
{
    return decodeJson<IssueTransferItem>(json);
}

std::optional<IssueTransferItem> IssueTransferItem::tryFromJson(const QByteArray &json)
{
    // Only a DecodingError becomes an empty result; any other exception still reaches the caller.
    try {
        return fromJson(json);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

QMimeData *IssueTransferItem::toMimeData() const
{
    auto *data = new QMimeData;
    data->setData(mimeType(), toJson());
    return data;
}

std::optional<IssueTransferItem> IssueTransferItem::fromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    return tryFromJson(data->data(mimeType()));
}
