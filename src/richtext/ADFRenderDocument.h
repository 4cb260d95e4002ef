#pragma once

#include "model/ADFDocument.h"
#include "richtext/ADFBlock.h"

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A document as ADFRendererView draws it: the top-level blocks of an
// optional ADFDocument. The owner (a view model) sets the document; equal
// documents do not rebuild or notify.
//
// Size is bounded so that any document draws without exhausting memory or
// the stack: blocks nest at most maxDepth levels (a deeper subtree shows as
// its plain text), and at most maxItems nodes (blocks and inline nodes) are
// drawn; the rest is cut and `truncated` is set.
class ADFRenderDocument : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a view model")
    Q_PROPERTY(bool empty READ isEmpty NOTIFY documentChanged)
    Q_PROPERTY(bool truncated READ isTruncated NOTIFY documentChanged)
    Q_PROPERTY(QQmlListProperty<ADFBlock> blocks READ blocks NOTIFY documentChanged)

public:
    static constexpr int maxDepth = 24;
    // A long design document (200 paragraphs, five tables of 41 × 10 cells)
    // takes about 6,800.
    static constexpr qsizetype maxItems = 10000;

    explicit ADFRenderDocument(QObject *parent = nullptr);
    explicit ADFRenderDocument(std::optional<ADFDocument> document, QObject *parent = nullptr);
    ~ADFRenderDocument() override;

    const std::optional<ADFDocument> &document() const { return m_document; }
    void setDocument(std::optional<ADFDocument> document);

    // No document, or one without content: "No description".
    bool isEmpty() const { return !m_document || m_document->content.isEmpty(); }
    bool isTruncated() const { return m_truncated; }
    QQmlListProperty<ADFBlock> blocks();
    const QList<ADFBlock *> &topLevelBlocks() const { return m_blocks; }

signals:
    void documentChanged();

private:
    void rebuild();
    ADFBlock *build(const ADFNode &node, int depth, QObject *parent);
    void buildChildren(ADFBlock *block, const QList<ADFNode> &children, int depth);
    static qsizetype countBlocks(QQmlListProperty<ADFBlock> *list);
    static ADFBlock *blockAt(QQmlListProperty<ADFBlock> *list, qsizetype index);

    std::optional<ADFDocument> m_document;
    QList<ADFBlock *> m_blocks;
    QObject *m_tree = nullptr; // parent of every block of the current build
    qsizetype m_budget = 0;
    bool m_truncated = false;
};
