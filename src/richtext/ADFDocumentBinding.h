#pragma once

#include "model/ADFDocument.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A place that holds one rich-text document or none: what an editor view
// edits. Its owner (a view model's draft) reads and writes it from C++; the
// editor view reads it and writes the page's edits back into it.
class ADFDocumentBinding : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY documentChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY documentChanged)
    // The document as its ADF JSON (a map), or null for none. Setting
    // something that is not an ADF document changes nothing.
    Q_PROPERTY(QVariant json READ json WRITE setJson NOTIFY documentChanged)
public:
    explicit ADFDocumentBinding(QObject *parent = nullptr);

    const std::optional<ADFDocument> &document() const noexcept { return m_document; }
    // Stores the document; an equal one (or none over none) notifies nobody.
    void setDocument(std::optional<ADFDocument> document);

    bool hasDocument() const noexcept { return m_document.has_value(); }
    QString plainText() const;

    QVariant json() const;
    void setJson(const QVariant &json);

    Q_INVOKABLE void clear() { setDocument(std::nullopt); }

signals:
    void documentChanged();

private:
    std::optional<ADFDocument> m_document;
};
