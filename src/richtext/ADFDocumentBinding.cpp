#include "richtext/ADFDocumentBinding.h"

#include "core/ChangeRule.h"
#include "model/JsonCodec.h"
#include "richtext/TipTapLogging.h"

#include <QJSValue>
#include <QJsonValue>

ADFDocumentBinding::ADFDocumentBinding(QObject *parent)
    : QObject(parent)
{
}

void ADFDocumentBinding::setDocument(std::optional<ADFDocument> document)
{
    assignChanged(this, m_document, document, &ADFDocumentBinding::documentChanged);
}

QString ADFDocumentBinding::plainText() const
{
    return m_document ? m_document->plainText() : QString();
}

QVariant ADFDocumentBinding::json() const
{
    if (!m_document)
        return {};
    return encodeJsonValue(*m_document).toVariant();
}

void ADFDocumentBinding::setJson(const QVariant &json)
{
    QVariant value = json;
    if (value.canConvert<QJSValue>() && value.typeId() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    const QJsonValue document = QJsonValue::fromVariant(value);
    if (document.isNull() || document.isUndefined()) {
        setDocument(std::nullopt);
        return;
    }
    try {
        setDocument(decodeJson<ADFDocument>(document));
    } catch (const std::exception &error) {
        qCWarning(lcTipTapEditor, "Not a rich-text document: %s", error.what());
    }
}
