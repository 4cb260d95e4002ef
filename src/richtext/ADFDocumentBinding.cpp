#include "richtext/ADFDocumentBinding.h"

ADFDocumentBinding::ADFDocumentBinding(QObject *parent)
    : QObject(parent)
{
}

void ADFDocumentBinding::setDocument(std::optional<ADFDocument> document)
{
    if (m_document == document)
        return;
    m_document = std::move(document);
    emit documentChanged();
}

QString ADFDocumentBinding::plainText() const
{
    return m_document ? m_document->plainText() : QString();
}
