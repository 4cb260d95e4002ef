#pragma once

#include "model/ADFMark.h"
#include "model/ADFNumber.h"
#include "model/JsonCodec.h"

#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One node of a rich-text (Atlassian Document Format) document.
//
// A variant with 22 cases (Kind). A node type that is not recognised survives
// decoding and encoding as Kind::Unknown with its type string, its attrs
// object (every member as a JSON value), its children and its other members;
// an absent "content" stays absent and an empty one stays empty.
//
// A known node keeps what this model does not type (localId, table layout and
// widths, cell colspan/rowspan/colwidth/background, list order, panel icons
// and colours, media alt, marks on media, ...) and is written back as it came:
// encoding a decoded document gives the same JSON (member order aside).
// Nodes built in code are written in their plain form.
//
// Nodes are immutable and implicitly shared: copying a node or a list of
// nodes is a reference-count increment, and comparing two copies of one node
// is a pointer comparison.
//
// Decoding (JsonCodec<ADFNode>, used by JsonCodec<ADFDocument>) is strict about
// the attribute members it knows: "level" must be an integer; "language",
// "layout", "id", "text", "collection", "shortName", "accessLevel", "url",
// "panelType" and "type" strings; "width" and "height" numbers, kept as written
// (66.67 stays 66.67, 50 stays 50). An emoji's text is read from attrs.text,
// else from a "text" member of the node. Children nest at most maxDepth() levels;
// anything deeper fails with DecodingError::Kind::DataCorrupted.
class ADFNode
{
public:
    enum class Kind : quint8 {
        Paragraph,
        Heading,
        BulletList,
        OrderedList,
        ListItem,
        CodeBlock,
        Blockquote,
        MediaGroup,
        MediaSingle,
        Media,
        Text,
        Emoji,
        Mention,
        InlineCard,
        Table,
        TableRow,
        TableHeader,
        TableCell,
        Panel,
        Unknown,
        Rule,
        HardBreak,
    };

    ADFNode(); // an empty paragraph
    ADFNode(const ADFNode &other);
    ADFNode(ADFNode &&other) noexcept;
    ADFNode &operator=(const ADFNode &other);
    ADFNode &operator=(ADFNode &&other) noexcept;
    ~ADFNode();

    static ADFNode paragraph(QList<ADFNode> children = {});
    static ADFNode heading(qint64 level, QList<ADFNode> content = {});
    static ADFNode bulletList(QList<ADFNode> children = {});
    static ADFNode orderedList(QList<ADFNode> children = {});
    static ADFNode listItem(QList<ADFNode> children = {});
    static ADFNode codeBlock(std::optional<QString> language, QList<ADFNode> content = {});
    static ADFNode blockquote(QList<ADFNode> children = {});
    static ADFNode mediaGroup(QList<ADFNode> children = {});
    // width and widthType are kept so that a document written back keeps the
    // size its author gave the picture.
    static ADFNode mediaSingle(std::optional<QString> layout, QList<ADFNode> content = {},
                               std::optional<ADFNumber> width = std::nullopt,
                               std::optional<QString> widthType = std::nullopt);
    static ADFNode media(QString id, std::optional<QString> collection = std::nullopt,
                         QString type = QStringLiteral("file"), std::optional<ADFNumber> width = std::nullopt,
                         std::optional<ADFNumber> height = std::nullopt);
    static ADFNode text(QString text, QList<ADFMark> marks = {});
    static ADFNode emoji(QString shortName, std::optional<QString> id = std::nullopt,
                         std::optional<QString> text = std::nullopt);
    static ADFNode mention(QString id, QString text, std::optional<QString> accessLevel = std::nullopt);
    static ADFNode inlineCard(QString url);
    static ADFNode table(QList<ADFNode> content = {});
    static ADFNode tableRow(QList<ADFNode> children = {});
    static ADFNode tableHeader(QList<ADFNode> children = {});
    static ADFNode tableCell(QList<ADFNode> children = {});
    static ADFNode panel(QString panelType, QList<ADFNode> content = {});
    static ADFNode unknown(QString type, std::optional<ADFAttributes> attrs = std::nullopt,
                           std::optional<QList<ADFNode>> content = std::nullopt);
    static ADFNode rule();
    static ADFNode hardBreak();

    Kind kind() const noexcept { return m_kind; }
    // The JSON "type" written for this node: the case name, or the stored
    // type of an unknown node.
    QString typeName() const;

    // Children (the unnamed payload or `content`); empty for cases without any
    // and for an unknown node whose content is absent.
    const QList<ADFNode> &content() const noexcept;
    // Unknown: whether "content" was present. Container cases: true.
    // Leaf cases: false.
    bool hasContent() const noexcept;

    qint64 level() const noexcept;                            // Heading
    std::optional<QString> language() const;                 // CodeBlock
    std::optional<QString> layout() const;                   // MediaSingle
    const std::optional<QString> &widthType() const noexcept; // MediaSingle
    const std::optional<ADFNumber> &width() const noexcept;   // Media, MediaSingle
    const std::optional<ADFNumber> &height() const noexcept;  // Media
    const std::optional<QString> &collection() const noexcept; // Media
    QString mediaType() const;                                // Media: "file", "link", "external", ...
    // Media and Mention: always present (possibly empty). Emoji: optional.
    std::optional<QString> id() const;
    // Text and Mention: always present (possibly empty). Emoji: optional.
    std::optional<QString> text() const;
    QString shortName() const;                                // Emoji
    const std::optional<QString> &accessLevel() const noexcept; // Mention
    QString url() const;                                      // InlineCard
    QString panelType() const;                                // Panel
    const QList<ADFMark> &marks() const noexcept;             // Text
    const std::optional<ADFAttributes> &attrs() const noexcept; // Unknown
    // Attributes of a known node that this model does not type, as the
    // document wrote them (a table's "layout", a cell's "colspan", an ordered
    // list's "order", "localId", ...). Empty for nodes built in code.
    const QJsonObject &untypedAttrs() const noexcept;

    // The node's plain text: text nodes give their text, mentions their text,
    // inline cards their url, a rule "---", a hard break "\n"; lists, tables
    // and table rows join their children with "\n", other containers with
    // nothing; media give nothing.
    QString plainText() const;
    void appendPlainText(QString &out) const;

    // How many levels of children decoding accepts below a top-level node.
    static constexpr int maxDepth() { return 256; }

    friend bool operator==(const ADFNode &a, const ADFNode &b);
    friend bool operator!=(const ADFNode &a, const ADFNode &b) { return !(a == b); }

    struct Data;

private:
    friend struct JsonCodec<ADFNode>;
    friend class ADFNodeCodec;
    ADFNode(Kind kind, QExplicitlySharedDataPointer<Data> d);

    QExplicitlySharedDataPointer<Data> m_d;
    Kind m_kind = Kind::Paragraph;
};

template<>
struct JsonCodec<ADFNode>
{
    static ADFNode decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const ADFNode &node, const CodingPath &path);
    static bool equal(const ADFNode &a, const ADFNode &b) { return a == b; }
};
