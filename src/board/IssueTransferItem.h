#pragma once

#include "model/JsonCodec.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <optional>
#include <tuple>

class QMimeData;

// What a card carries while it is dragged: JSON under the application's own
// MIME type (AppIdentity::issueDragMimeType()). Read and written through the
// strict decoding layer: all four keys are required text, extra keys ignored.
struct IssueTransferItem
{
    Q_GADGET
    Q_PROPERTY(QString issueKey MEMBER issueKey)
    Q_PROPERTY(QString issueId MEMBER issueId)
    Q_PROPERTY(QString sourceColumnId MEMBER sourceColumnId)
    Q_PROPERTY(QString currentStatusId MEMBER currentStatusId)

public:
    QString issueKey;
    QString issueId;
    QString sourceColumnId;
    QString currentStatusId; // empty when the issue has no status

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("issueKey", &IssueTransferItem::issueKey),
            jsonField("issueId", &IssueTransferItem::issueId),
            jsonField("sourceColumnId", &IssueTransferItem::sourceColumnId),
            jsonField("currentStatusId", &IssueTransferItem::currentStatusId),
        };
    }

    friend bool operator==(const IssueTransferItem &a, const IssueTransferItem &b)
    {
        return jsonEquals(a, b);
    }

    static QString mimeType();

    // Compact JSON object with the four keys.
    QByteArray toJson() const;
    // Throws DecodingError when a key is missing, null or not text.
    static IssueTransferItem fromJson(const QByteArray &json);
    // Without throwing: no item for a payload that cannot be read.
    static std::optional<IssueTransferItem> tryFromJson(const QByteArray &json);

    // Drag data carrying only this item's representation. Caller owns it.
    QMimeData *toMimeData() const;
    // No item when the data has no payload of our type or it cannot be read.
    static std::optional<IssueTransferItem> fromMimeData(const QMimeData *data);
};

Q_DECLARE_METATYPE(IssueTransferItem)
