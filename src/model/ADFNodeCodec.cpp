#include "model/ADFNodeData.h"

#include "model/JsonMembers.h"

#include <algorithm>

// Reads and writes ADFNode. A node read from a document keeps what its case
// does not type (see ADFNodeData.h) and is written back as it came.
class ADFNodeCodec
{
public:
    static ADFNode decode(const JsonView &value, const CodingPath &path, int depth);
    static QJsonValue encode(const ADFNode &node, const CodingPath &path);

private:
    static ADFNode decodeKnown(ADFNode::Kind kind, const QString &type, const JsonObjectView &object,
                               std::optional<QList<ADFNode>> children, const CodingPath &path);
    static const ADFNode::Data &data(const ADFNode &node);
    // The payload of a node just made here (not yet shared), made on demand.
    static ADFNode::Data &fresh(ADFNode &node);
};

namespace {

using JsonMembers::optionalString;

using Kind = ADFNode::Kind;
using Form = ADFNode::Data::Form;

const QLatin1String kType("type");
const QLatin1String kContent("content");
const QLatin1String kText("text");
const QLatin1String kMarks("marks");
const QLatin1String kAttrs("attrs");
const QLatin1String kLevel("level");
const QLatin1String kId("id");
const QLatin1String kShortName("shortName");
const QLatin1String kUrl("url");
const QLatin1String kPanelType("panelType");

// The known members of a node's "attrs" object, read strictly whatever the
// node's type.
struct AttrsContainer
{
    std::optional<qint64> level;
    std::optional<QString> language;
    std::optional<QString> layout;
    std::optional<QString> id;
    std::optional<QString> text;
    std::optional<QString> collection;
    std::optional<ADFNumber> width;
    std::optional<ADFNumber> height;
    std::optional<QString> shortName;
    std::optional<QString> accessLevel;
    std::optional<QString> url;
    std::optional<QString> panelType;
    std::optional<QString> type;
    std::optional<QString> widthType; // read leniently: kept only when it is text
};

// Any JSON number, kept as written: whole numbers in the 64-bit range as
// integers, every other finite number as a double.
std::optional<ADFNumber> optionalNumber(const JsonObjectView &object, QLatin1String key, const CodingPath &parent)
{
    const JsonView value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        JsonErrors::typeMismatch(value, "Double", CodingPath(parent, key));
    if (const std::optional<qint64> whole = jsonInteger(value))
        return ADFNumber(*whole);
    return ADFNumber::fromDouble(value.toDouble());
}

AttrsContainer readAttrs(const JsonView &value, const CodingPath &path)
{
    AttrsContainer attrs;
    if (value.isUndefined() || value.isNull())
        return attrs;
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();
    if (object.isEmpty())
        return attrs;

    const QLatin1String kLevel("level");
    const JsonView level = object.value(kLevel);
    if (!level.isUndefined() && !level.isNull())
        attrs.level = JsonCodec<qint64>::decode(level, CodingPath(path, kLevel));
    attrs.language = optionalString(object, QLatin1String("language"), path);
    attrs.layout = optionalString(object, QLatin1String("layout"), path);
    attrs.id = optionalString(object, QLatin1String("id"), path);
    attrs.text = optionalString(object, kText, path);
    attrs.collection = optionalString(object, QLatin1String("collection"), path);
    attrs.width = optionalNumber(object, QLatin1String("width"), path);
    attrs.height = optionalNumber(object, QLatin1String("height"), path);
    attrs.shortName = optionalString(object, QLatin1String("shortName"), path);
    attrs.accessLevel = optionalString(object, QLatin1String("accessLevel"), path);
    attrs.url = optionalString(object, QLatin1String("url"), path);
    attrs.panelType = optionalString(object, QLatin1String("panelType"), path);
    attrs.type = optionalString(object, kType, path);
    const JsonView widthType = object.value(QLatin1String("widthType"));
    if (widthType.isString())
        attrs.widthType = widthType.toString();
    return attrs;
}

std::optional<QList<ADFNode>> decodeChildren(const JsonObjectView &object, const CodingPath &parent, int depth)
{
    const JsonView value = object.value(kContent);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const CodingPath path(parent, kContent);
    if (!value.isArray())
        JsonErrors::typeMismatch(value, "Array", path);
    const JsonArrayView array = value.toArray();
    if (array.isEmpty())
        return QList<ADFNode>();
    if (depth >= ADFNode::maxDepth())
        JsonErrors::dataCorrupted(path, QStringLiteral("The document nests deeper than %1 levels.")
                                            .arg(ADFNode::maxDepth()));
    QList<ADFNode> children;
    children.reserve(array.size());
    qsizetype index = 0;
    for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it, ++index)
        children.append(ADFNodeCodec::decode(*it, CodingPath(path, index), depth + 1));
    return children;
}

QJsonValue encodeNumber(const ADFNumber &number)
{
    if (number.isInteger())
        return QJsonValue(number.toInteger());
    return QJsonValue(number.toDouble());
}

QJsonArray encodeChildren(const QList<ADFNode> &children, const CodingPath &parent)
{
    const CodingPath path(parent, kContent);
    QJsonArray array;
    qsizetype index = 0;
    for (const ADFNode &child : children)
        array.append(JsonCodec<ADFNode>::encode(child, CodingPath(path, index++)));
    return array;
}

// Whether a container case writes "content" when it has no children.
bool writesEmptyContent(Kind kind)
{
    return kind != Kind::Paragraph && kind != Kind::Heading && kind != Kind::CodeBlock;
}

// The attrs members a case reads into typed values, each with the form bit
// that records its absence when the case always writes it (0: written only
// when present).
struct TypedAttr
{
    QLatin1String key;
    quint16 omitBit;
};

const QList<TypedAttr> &typedAttrs(Kind kind)
{
    static const QList<TypedAttr> heading{{kLevel, Form::OmitLevel}};
    static const QList<TypedAttr> codeBlock{{QLatin1String("language"), 0}};
    static const QList<TypedAttr> mediaSingle{
        {QLatin1String("layout"), 0}, {QLatin1String("width"), 0}, {QLatin1String("widthType"), 0}};
    static const QList<TypedAttr> media{{kId, Form::OmitId}, {kType, Form::OmitType}, {QLatin1String("collection"), 0},
                                        {QLatin1String("width"), 0}, {QLatin1String("height"), 0}};
    static const QList<TypedAttr> emoji{{kShortName, Form::OmitShortName}, {kId, 0}, {kText, 0}};
    static const QList<TypedAttr> mention{{kId, Form::OmitId}, {kText, Form::OmitText}, {QLatin1String("accessLevel"), 0}};
    static const QList<TypedAttr> inlineCard{{kUrl, Form::OmitUrl}};
    static const QList<TypedAttr> panel{{kPanelType, Form::OmitPanelType}};
    static const QList<TypedAttr> none;
    switch (kind) {
    case Kind::Heading:
        return heading;
    case Kind::CodeBlock:
        return codeBlock;
    case Kind::MediaSingle:
        return mediaSingle;
    case Kind::Media:
        return media;
    case Kind::Emoji:
        return emoji;
    case Kind::Mention:
        return mention;
    case Kind::InlineCard:
        return inlineCard;
    case Kind::Panel:
        return panel;
    default:
        return none;
    }
}

// Whether the typed value of `key` was read (present, not null, of its type).
bool wasRead(const AttrsContainer &attrs, QLatin1String key)
{
    if (key == kLevel)
        return attrs.level.has_value();
    if (key == QLatin1String("language"))
        return attrs.language.has_value();
    if (key == QLatin1String("layout"))
        return attrs.layout.has_value();
    if (key == kId)
        return attrs.id.has_value();
    if (key == kText)
        return attrs.text.has_value();
    if (key == QLatin1String("collection"))
        return attrs.collection.has_value();
    if (key == QLatin1String("width"))
        return attrs.width.has_value();
    if (key == QLatin1String("height"))
        return attrs.height.has_value();
    if (key == kShortName)
        return attrs.shortName.has_value();
    if (key == QLatin1String("accessLevel"))
        return attrs.accessLevel.has_value();
    if (key == kUrl)
        return attrs.url.has_value();
    if (key == kPanelType)
        return attrs.panelType.has_value();
    if (key == kType)
        return attrs.type.has_value();
    if (key == QLatin1String("widthType"))
        return attrs.widthType.has_value();
    return false;
}

} // namespace

const ADFNode::Data &ADFNodeCodec::data(const ADFNode &node)
{
    static const ADFNode::Data empty;
    return node.m_d ? *node.m_d : empty;
}

ADFNode::Data &ADFNodeCodec::fresh(ADFNode &node)
{
    if (!node.m_d)
        node.m_d = QExplicitlySharedDataPointer<ADFNode::Data>(new ADFNode::Data);
    return *node.m_d;
}

ADFNode ADFNodeCodec::decode(const JsonView &value, const CodingPath &path, int depth)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();

    const JsonView typeValue = object.value(kType);
    if (typeValue.isUndefined())
        JsonErrors::keyNotFound(CodingPath(path, kType));
    QString type = JsonCodec<QString>::decode(typeValue, CodingPath(path, kType));

    std::optional<QList<ADFNode>> children = decodeChildren(object, path, depth);
    const Kind kind = ADFNodeKinds::fromName(type);
    if (kind != Kind::Unknown)
        return decodeKnown(kind, type, object, std::move(children), path);

    const JsonView attrsValue = object.value(kAttrs);
    const CodingPath attrsPath(path, kAttrs);
    (void)readAttrs(attrsValue, attrsPath); // the known members are strict on any node
    std::optional<ADFAttributes> attrs;
    if (!attrsValue.isUndefined() && !attrsValue.isNull())
        attrs = JsonCodec<ADFAttributes>::decode(attrsValue, attrsPath);
    ADFNode node = ADFNode::unknown(std::move(type), std::move(attrs), std::move(children));
    QJsonObject kept;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const JsonView member = it.value();
        if (key == kType || (key == kAttrs && !member.isNull()) || (key == kContent && !member.isNull()))
            continue;
        kept.insert(key, member.toQJsonValue());
    }
    if (!kept.isEmpty())
        fresh(node).rareMembers().keptMembers = kept;
    return node;
}

ADFNode ADFNodeCodec::decodeKnown(Kind kind, const QString &type, const JsonObjectView &object,
                                  std::optional<QList<ADFNode>> children, const CodingPath &path)
{
    const JsonView attrsValue = object.value(kAttrs);
    AttrsContainer attrs = readAttrs(attrsValue, CodingPath(path, kAttrs));
    const bool hadChildren = children.has_value();
    QList<ADFNode> content = children ? std::move(*children) : QList<ADFNode>();

    // An emoji's text lives in attrs.text; a "text" member of the node counts
    // when attrs has none.
    std::optional<QString> nodeText;
    if (kind == Kind::Emoji)
        nodeText = optionalString(object, kText, path);
    const bool emojiTextOnNode = kind == Kind::Emoji && !attrs.text && nodeText;

    ADFNode node;
    switch (kind) {
    case Kind::Paragraph:
        node = ADFNode::paragraph(std::move(content));
        break;
    case Kind::Heading:
        node = ADFNode::heading(attrs.level.value_or(1), std::move(content));
        break;
    case Kind::BulletList:
        node = ADFNode::bulletList(std::move(content));
        break;
    case Kind::OrderedList:
        node = ADFNode::orderedList(std::move(content));
        break;
    case Kind::ListItem:
        node = ADFNode::listItem(std::move(content));
        break;
    case Kind::CodeBlock:
        node = ADFNode::codeBlock(attrs.language, std::move(content));
        break;
    case Kind::Blockquote:
        node = ADFNode::blockquote(std::move(content));
        break;
    case Kind::MediaGroup:
        node = ADFNode::mediaGroup(std::move(content));
        break;
    case Kind::MediaSingle:
        node = ADFNode::mediaSingle(attrs.layout, std::move(content), attrs.width, attrs.widthType);
        break;
    case Kind::Media:
        node = ADFNode::media(attrs.id.value_or(QString()), attrs.collection,
                              attrs.type.value_or(QStringLiteral("file")), attrs.width, attrs.height);
        break;
    case Kind::Text: {
        const JsonView textValue = object.value(kText);
        if (textValue.isUndefined())
            JsonErrors::keyNotFound(CodingPath(path, kText));
        QString text = JsonCodec<QString>::decode(textValue, CodingPath(path, kText));
        QList<ADFMark> marks;
        const JsonView marksValue = object.value(kMarks);
        // The same marks recur throughout a document: equal lists share one copy.
        if (!marksValue.isUndefined() && !marksValue.isNull())
            marks = *JsonSharing::decode<QList<ADFMark>, DefaultJsonCodec<QList<ADFMark>>>(marksValue,
                                                                                          CodingPath(path, kMarks));
        node = ADFNode::text(std::move(text), std::move(marks));
        break;
    }
    case Kind::Emoji:
        node = ADFNode::emoji(attrs.shortName.value_or(QString()), attrs.id, attrs.text ? attrs.text : nodeText);
        break;
    case Kind::Mention:
        node = ADFNode::mention(attrs.id.value_or(QString()), attrs.text.value_or(QString()), attrs.accessLevel);
        break;
    case Kind::InlineCard:
        node = ADFNode::inlineCard(attrs.url.value_or(QString()));
        break;
    case Kind::Table:
        node = ADFNode::table(std::move(content));
        break;
    case Kind::TableRow:
        node = ADFNode::tableRow(std::move(content));
        break;
    case Kind::TableHeader:
        node = ADFNode::tableHeader(std::move(content));
        break;
    case Kind::TableCell:
        node = ADFNode::tableCell(std::move(content));
        break;
    case Kind::Panel:
        node = ADFNode::panel(attrs.panelType.value_or(QStringLiteral("info")), std::move(content));
        break;
    case Kind::Rule:
        node = ADFNode::rule();
        break;
    case Kind::HardBreak:
        node = ADFNode::hardBreak();
        break;
    case Kind::Unknown:
        Q_UNREACHABLE();
    }

    // What the case does not type, kept to be written back as it came.
    quint16 form = 0;
    QJsonObject keptAttrs;
    const QList<TypedAttr> &typedKeys = typedAttrs(kind);
    const JsonObjectView attrsObject = attrsValue.toObject(); // empty unless an object
    if (attrsValue.isObject() && attrsObject.isEmpty())
        form |= Form::EmptyAttrs;
    for (auto it = attrsObject.constBegin(), end = attrsObject.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const bool typedAndRead = std::any_of(typedKeys.cbegin(), typedKeys.cend(), [&](const TypedAttr &typed) {
            return key == typed.key && wasRead(attrs, typed.key);
        });
        if (!typedAndRead)
            keptAttrs.insert(key, it.value().toQJsonValue());
    }
    for (const TypedAttr &typed : typedKeys) {
        if (!wasRead(attrs, typed.key) && !attrsObject.contains(typed.key))
            form |= typed.omitBit;
    }
    if (emojiTextOnNode)
        form |= Form::TextOnNode;

    const JsonView contentValue = object.value(kContent);
    const bool container = ADFNodeKinds::isContainer(kind);
    if (container && !hadChildren && writesEmptyContent(kind))
        form |= Form::NoContent;
    if (container && hadChildren && node.content().isEmpty() && !writesEmptyContent(kind))
        form |= Form::EmptyContent;

    QJsonObject keptMembers;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const JsonView member = it.value();
        if (key == kType) {
            if (type != ADFNodeKinds::name(kind)) // "doc" read as a paragraph
                keptMembers.insert(key, member.toQJsonValue());
            continue;
        }
        if (key == kAttrs && member.isObject())
            continue;
        if (key == kContent && container && contentValue.isArray())
            continue;
        if (key == kText && (kind == Kind::Text || emojiTextOnNode))
            continue;
        if (key == kMarks && kind == Kind::Text && member.isArray() && !member.toArray().isEmpty())
            continue;
        keptMembers.insert(key, member.toQJsonValue());
    }

    if (form != 0 || !keptAttrs.isEmpty() || !keptMembers.isEmpty()) {
        ADFNode::Data &d = fresh(node);
        d.form = form;
        if (!keptAttrs.isEmpty())
            d.rareMembers().keptAttrs = std::move(keptAttrs);
        if (!keptMembers.isEmpty())
            d.rareMembers().keptMembers = std::move(keptMembers);
    }
    return node;
}

QJsonValue ADFNodeCodec::encode(const ADFNode &node, const CodingPath &path)
{
    const ADFNode::Data &d = data(node);
    const auto omitted = [&d](quint16 bit) { return (d.form & bit) != 0; };
    const Kind kind = node.kind();

    QJsonObject object;
    object.insert(kType, node.typeName());
    QJsonObject attrs;
    switch (kind) {
    case Kind::Heading:
        if (!omitted(Form::OmitLevel))
            attrs.insert(kLevel, QJsonValue(node.level()));
        break;
    case Kind::CodeBlock:
        if (node.language())
            attrs.insert(QLatin1String("language"), *node.language());
        break;
    case Kind::MediaSingle:
        if (node.layout())
            attrs.insert(QLatin1String("layout"), *node.layout());
        if (node.width())
            attrs.insert(QLatin1String("width"), encodeNumber(*node.width()));
        if (node.widthType())
            attrs.insert(QLatin1String("widthType"), *node.widthType());
        break;
    case Kind::Media:
        if (!omitted(Form::OmitId))
            attrs.insert(kId, node.id().value_or(QString()));
        if (!omitted(Form::OmitType))
            attrs.insert(kType, node.mediaType());
        if (node.collection())
            attrs.insert(QLatin1String("collection"), *node.collection());
        if (node.width())
            attrs.insert(QLatin1String("width"), encodeNumber(*node.width()));
        if (node.height())
            attrs.insert(QLatin1String("height"), encodeNumber(*node.height()));
        break;
    case Kind::Emoji:
        if (!omitted(Form::OmitShortName))
            attrs.insert(kShortName, node.shortName());
        if (const std::optional<QString> id = node.id())
            attrs.insert(kId, *id);
        if (const std::optional<QString> text = node.text()) {
            if (omitted(Form::TextOnNode))
                object.insert(kText, *text);
            else
                attrs.insert(kText, *text);
        }
        break;
    case Kind::Mention:
        if (!omitted(Form::OmitId))
            attrs.insert(kId, node.id().value_or(QString()));
        if (!omitted(Form::OmitText))
            attrs.insert(kText, node.text().value_or(QString()));
        if (node.accessLevel())
            attrs.insert(QLatin1String("accessLevel"), *node.accessLevel());
        break;
    case Kind::InlineCard:
        if (!omitted(Form::OmitUrl))
            attrs.insert(kUrl, node.url());
        break;
    case Kind::Panel:
        if (!omitted(Form::OmitPanelType))
            attrs.insert(kPanelType, node.panelType());
        break;
    case Kind::Text:
        object.insert(kText, node.text().value_or(QString()));
        if (!node.marks().isEmpty())
            object.insert(kMarks, JsonCodec<QList<ADFMark>>::encode(node.marks(), CodingPath(path, kMarks)));
        break;
    case Kind::Unknown:
        if (node.attrs())
            object.insert(kAttrs, JsonCodec<ADFAttributes>::encode(*node.attrs(), CodingPath(path, kAttrs)));
        if (node.hasContent())
            object.insert(kContent, encodeChildren(node.content(), path));
        break;
    default:
        break;
    }

    if (kind != Kind::Unknown) {
        const QJsonObject &keptAttrs = node.untypedAttrs();
        for (auto it = keptAttrs.constBegin(); it != keptAttrs.constEnd(); ++it)
            attrs.insert(it.key(), *it);
        if (!attrs.isEmpty() || omitted(Form::EmptyAttrs))
            object.insert(kAttrs, attrs);
        if (ADFNodeKinds::isContainer(kind)) {
            const bool writeContent = omitted(Form::NoContent)      ? false
                                      : omitted(Form::EmptyContent) ? true
                                                                     : writesEmptyContent(kind) || !node.content().isEmpty();
            if (writeContent)
                object.insert(kContent, encodeChildren(node.content(), path));
        }
    }
    if (d.rare) {
        for (auto it = d.rare->keptMembers.constBegin(); it != d.rare->keptMembers.constEnd(); ++it)
            object.insert(it.key(), *it);
    }
    return object;
}

ADFNode JsonCodec<ADFNode>::decode(const JsonView &value, const CodingPath &path)
{
    return ADFNodeCodec::decode(value, path, 0);
}

QJsonValue JsonCodec<ADFNode>::encode(const ADFNode &node, const CodingPath &path)
{
    return ADFNodeCodec::encode(node, path);
}
