#include "model/ADFNode.h"

#include "model/JsonMembers.h"

#include <QHash>

// The payload of a node. Which members a case uses (the rest stay default, so
// comparing every member compares the payload):
//   Heading      level
//   CodeBlock    s1 language
//   MediaSingle  s1 layout, s2 widthType, width
//   Media        s1 id, s2 type, s3 collection, width, height
//   Text         s1 text, marks
//   Emoji        s1 shortName, s2 id, s3 text
//   Mention      s1 id, s2 text, s3 accessLevel
//   InlineCard   s1 url
//   Panel        s1 panelType
//   Unknown      s1 type, attrs, contentPresent
// and every container case its content.
struct ADFNode::Data : QSharedData
{
    QList<ADFNode> content;
    QList<ADFMark> marks;
    std::optional<ADFAttributes> attrs;
    std::optional<QString> s1;
    std::optional<QString> s2;
    std::optional<QString> s3;
    std::optional<ADFNumber> width;
    std::optional<ADFNumber> height;
    qint64 level = 0;
    bool contentPresent = true;
};

namespace {

using JsonMembers::optionalString;

using Kind = ADFNode::Kind;

const QLatin1String kType("type");
const QLatin1String kContent("content");
const QLatin1String kText("text");
const QLatin1String kMarks("marks");
const QLatin1String kAttrs("attrs");

const ADFNode::Data &emptyData()
{
    static const ADFNode::Data data;
    return data;
}

const std::optional<QString> &noString()
{
    static const std::optional<QString> none;
    return none;
}

struct KindName
{
    Kind kind;
    const char *name;
};

constexpr KindName kKindNames[] = {
    {Kind::Paragraph, "paragraph"},   {Kind::Heading, "heading"},         {Kind::BulletList, "bulletList"},
    {Kind::OrderedList, "orderedList"}, {Kind::ListItem, "listItem"},   {Kind::CodeBlock, "codeBlock"},
    {Kind::Blockquote, "blockquote"}, {Kind::MediaGroup, "mediaGroup"},   {Kind::MediaSingle, "mediaSingle"},
    {Kind::Media, "media"},           {Kind::Text, "text"},               {Kind::Emoji, "emoji"},
    {Kind::Mention, "mention"},       {Kind::InlineCard, "inlineCard"},   {Kind::Table, "table"},
    {Kind::TableRow, "tableRow"},     {Kind::TableHeader, "tableHeader"}, {Kind::TableCell, "tableCell"},
    {Kind::Panel, "panel"},           {Kind::Rule, "rule"},               {Kind::HardBreak, "hardBreak"},
};

const QHash<QString, Kind> &kindsByName()
{
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> map;
        for (const KindName &entry : kKindNames)
            map.insert(QString::fromLatin1(entry.name), entry.kind);
        map.insert(QStringLiteral("doc"), Kind::Paragraph);
        return map;
    }();
    return kinds;
}

QString kindName(Kind kind)
{
    for (const KindName &entry : kKindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

bool isContainer(Kind kind)
{
    switch (kind) {
    case Kind::Media:
    case Kind::Text:
    case Kind::Emoji:
    case Kind::Mention:
    case Kind::InlineCard:
    case Kind::Rule:
    case Kind::HardBreak:
        return false;
    case Kind::Unknown:
    default:
        return true;
    }
}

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
std::optional<ADFNumber> optionalNumber(const QJsonObject &object, QLatin1String key, const CodingPath &parent)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        JsonErrors::typeMismatch(value, "Double", CodingPath(parent, key));
    if (const std::optional<qint64> whole = jsonInteger(value))
        return ADFNumber(*whole);
    return ADFNumber::fromDouble(value.toDouble());
}

AttrsContainer readAttrs(const QJsonValue &value, const CodingPath &path)
{
    AttrsContainer attrs;
    if (value.isUndefined() || value.isNull())
        return attrs;
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const QJsonObject object = value.toObject();
    if (object.isEmpty())
        return attrs;

    const QLatin1String kLevel("level");
    const QJsonValue level = object.value(kLevel);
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
    const QJsonValue widthType = object.value(QLatin1String("widthType"));
    if (widthType.isString())
        attrs.widthType = widthType.toString();
    return attrs;
}

ADFNode decodeNode(const QJsonValue &value, const CodingPath &path, int depth);

std::optional<QList<ADFNode>> decodeChildren(const QJsonObject &object, const CodingPath &parent, int depth)
{
    const QJsonValue value = object.value(kContent);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const CodingPath path(parent, kContent);
    if (!value.isArray())
        JsonErrors::typeMismatch(value, "Array", path);
    const QJsonArray array = value.toArray();
    if (array.isEmpty())
        return QList<ADFNode>();
    if (depth >= ADFNode::maxDepth())
        JsonErrors::dataCorrupted(path, QStringLiteral("The document nests deeper than %1 levels.")
                                            .arg(ADFNode::maxDepth()));
    QList<ADFNode> children;
    children.reserve(array.size());
    qsizetype index = 0;
    for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it, ++index)
        children.append(decodeNode(*it, CodingPath(path, index), depth + 1));
    return children;
}

ADFNode decodeNode(const QJsonValue &value, const CodingPath &path, int depth)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const QJsonObject object = value.toObject();

    const QJsonValue typeValue = object.value(kType);
    if (typeValue.isUndefined())
        JsonErrors::keyNotFound(CodingPath(path, kType));
    QString type = JsonCodec<QString>::decode(typeValue, CodingPath(path, kType));

    std::optional<QList<ADFNode>> children = decodeChildren(object, path, depth);
    const QJsonValue attrsValue = object.value(kAttrs);
    const CodingPath attrsPath(path, kAttrs);
    AttrsContainer attrs = readAttrs(attrsValue, attrsPath);
    QList<ADFNode> content = children.value_or(QList<ADFNode>());

    const auto known = kindsByName().constFind(type);
    const Kind kind = known == kindsByName().cend() ? Kind::Unknown : *known;
    switch (kind) {
    case Kind::Paragraph:
        return ADFNode::paragraph(std::move(content));
    case Kind::Heading:
        return ADFNode::heading(attrs.level.value_or(1), std::move(content));
    case Kind::BulletList:
        return ADFNode::bulletList(std::move(content));
    case Kind::OrderedList:
        return ADFNode::orderedList(std::move(content));
    case Kind::ListItem:
        return ADFNode::listItem(std::move(content));
    case Kind::CodeBlock:
        return ADFNode::codeBlock(std::move(attrs.language), std::move(content));
    case Kind::Blockquote:
        return ADFNode::blockquote(std::move(content));
    case Kind::MediaGroup:
        return ADFNode::mediaGroup(std::move(content));
    case Kind::MediaSingle:
        return ADFNode::mediaSingle(std::move(attrs.layout), std::move(content), attrs.width,
                                    std::move(attrs.widthType));
    case Kind::Media:
        return ADFNode::media(attrs.id.value_or(QString()), std::move(attrs.collection),
                              attrs.type.value_or(QStringLiteral("file")), attrs.width, attrs.height);
    case Kind::Text: {
        const QJsonValue textValue = object.value(kText);
        if (textValue.isUndefined())
            JsonErrors::keyNotFound(CodingPath(path, kText));
        QString text = JsonCodec<QString>::decode(textValue, CodingPath(path, kText));
        QList<ADFMark> marks;
        const QJsonValue marksValue = object.value(kMarks);
        if (!marksValue.isUndefined() && !marksValue.isNull())
            marks = JsonCodec<QList<ADFMark>>::decode(marksValue, CodingPath(path, kMarks));
        return ADFNode::text(std::move(text), std::move(marks));
    }
    case Kind::Emoji:
        return ADFNode::emoji(attrs.shortName.value_or(QString()), std::move(attrs.id),
                              optionalString(object, kText, path));
    case Kind::Mention:
        return ADFNode::mention(attrs.id.value_or(QString()), attrs.text.value_or(QString()),
                                std::move(attrs.accessLevel));
    case Kind::InlineCard:
        return ADFNode::inlineCard(attrs.url.value_or(QString()));
    case Kind::Table:
        return ADFNode::table(std::move(content));
    case Kind::TableRow:
        return ADFNode::tableRow(std::move(content));
    case Kind::TableHeader:
        return ADFNode::tableHeader(std::move(content));
    case Kind::TableCell:
        return ADFNode::tableCell(std::move(content));
    case Kind::Panel:
        return ADFNode::panel(attrs.panelType.value_or(QStringLiteral("info")), std::move(content));
    case Kind::Rule:
        return ADFNode::rule();
    case Kind::HardBreak:
        return ADFNode::hardBreak();
    case Kind::Unknown:
        break;
    }
    std::optional<ADFAttributes> kept;
    if (!attrsValue.isUndefined() && !attrsValue.isNull())
        kept = JsonCodec<ADFAttributes>::decode(attrsValue, attrsPath);
    return ADFNode::unknown(std::move(type), std::move(kept), std::move(children));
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

void appendJoined(const QList<ADFNode> &children, QString &out, QStringView separator)
{
    bool first = true;
    for (const ADFNode &child : children) {
        if (!first)
            out += separator;
        first = false;
        child.appendPlainText(out);
    }
}

bool optionalTextEquals(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEquals(*a, *b);
}

} // namespace

// ---------------------------------------------------------------------------

ADFNode::ADFNode() = default;
ADFNode::ADFNode(const ADFNode &other) = default;
ADFNode::ADFNode(ADFNode &&other) noexcept = default;
ADFNode &ADFNode::operator=(const ADFNode &other) = default;
ADFNode &ADFNode::operator=(ADFNode &&other) noexcept = default;
ADFNode::~ADFNode() = default;

ADFNode::ADFNode(Kind kind, QExplicitlySharedDataPointer<Data> d) : m_d(std::move(d)), m_kind(kind) {}

namespace {
QExplicitlySharedDataPointer<ADFNode::Data> makeData()
{
    return QExplicitlySharedDataPointer<ADFNode::Data>(new ADFNode::Data);
}

ADFNode::Data *withContent(QExplicitlySharedDataPointer<ADFNode::Data> &d, QList<ADFNode> content)
{
    d->content = std::move(content);
    return d.data();
}
} // namespace

#define TAVOLIN_ADF_CONTAINER(factory, kindValue)                                                                   \
    ADFNode ADFNode::factory(QList<ADFNode> children)                                                                \
    {                                                                                                                \
        auto d = makeData();                                                                                         \
        withContent(d, std::move(children));                                                                         \
        return ADFNode(kindValue, std::move(d));                                                                     \
    }

TAVOLIN_ADF_CONTAINER(paragraph, Kind::Paragraph)
TAVOLIN_ADF_CONTAINER(bulletList, Kind::BulletList)
TAVOLIN_ADF_CONTAINER(orderedList, Kind::OrderedList)
TAVOLIN_ADF_CONTAINER(listItem, Kind::ListItem)
TAVOLIN_ADF_CONTAINER(blockquote, Kind::Blockquote)
TAVOLIN_ADF_CONTAINER(mediaGroup, Kind::MediaGroup)
TAVOLIN_ADF_CONTAINER(table, Kind::Table)
TAVOLIN_ADF_CONTAINER(tableRow, Kind::TableRow)
TAVOLIN_ADF_CONTAINER(tableHeader, Kind::TableHeader)
TAVOLIN_ADF_CONTAINER(tableCell, Kind::TableCell)
#undef TAVOLIN_ADF_CONTAINER

ADFNode ADFNode::heading(qint64 level, QList<ADFNode> content)
{
    auto d = makeData();
    withContent(d, std::move(content))->level = level;
    return ADFNode(Kind::Heading, std::move(d));
}

ADFNode ADFNode::codeBlock(std::optional<QString> language, QList<ADFNode> content)
{
    auto d = makeData();
    withContent(d, std::move(content))->s1 = std::move(language);
    return ADFNode(Kind::CodeBlock, std::move(d));
}

ADFNode ADFNode::mediaSingle(std::optional<QString> layout, QList<ADFNode> content, std::optional<ADFNumber> width,
                             std::optional<QString> widthType)
{
    auto d = makeData();
    withContent(d, std::move(content));
    d->s1 = std::move(layout);
    d->s2 = std::move(widthType);
    d->width = width;
    return ADFNode(Kind::MediaSingle, std::move(d));
}

ADFNode ADFNode::media(QString id, std::optional<QString> collection, QString type, std::optional<ADFNumber> width,
                       std::optional<ADFNumber> height)
{
    auto d = makeData();
    d->contentPresent = false;
    d->s1 = std::move(id);
    d->s2 = std::move(type);
    d->s3 = std::move(collection);
    d->width = width;
    d->height = height;
    return ADFNode(Kind::Media, std::move(d));
}

ADFNode ADFNode::text(QString text, QList<ADFMark> marks)
{
    auto d = makeData();
    d->contentPresent = false;
    d->s1 = std::move(text);
    d->marks = std::move(marks);
    return ADFNode(Kind::Text, std::move(d));
}

ADFNode ADFNode::emoji(QString shortName, std::optional<QString> id, std::optional<QString> text)
{
    auto d = makeData();
    d->contentPresent = false;
    d->s1 = std::move(shortName);
    d->s2 = std::move(id);
    d->s3 = std::move(text);
    return ADFNode(Kind::Emoji, std::move(d));
}

ADFNode ADFNode::mention(QString id, QString text, std::optional<QString> accessLevel)
{
    auto d = makeData();
    d->contentPresent = false;
    d->s1 = std::move(id);
    d->s2 = std::move(text);
    d->s3 = std::move(accessLevel);
    return ADFNode(Kind::Mention, std::move(d));
}

ADFNode ADFNode::inlineCard(QString url)
{
    auto d = makeData();
    d->contentPresent = false;
    d->s1 = std::move(url);
    return ADFNode(Kind::InlineCard, std::move(d));
}

ADFNode ADFNode::panel(QString panelType, QList<ADFNode> content)
{
    auto d = makeData();
    withContent(d, std::move(content))->s1 = std::move(panelType);
    return ADFNode(Kind::Panel, std::move(d));
}

ADFNode ADFNode::unknown(QString type, std::optional<ADFAttributes> attrs, std::optional<QList<ADFNode>> content)
{
    auto d = makeData();
    d->s1 = std::move(type);
    d->attrs = std::move(attrs);
    d->contentPresent = content.has_value();
    if (content)
        d->content = std::move(*content);
    return ADFNode(Kind::Unknown, std::move(d));
}

ADFNode ADFNode::rule()
{
    return ADFNode(Kind::Rule, {});
}

ADFNode ADFNode::hardBreak()
{
    return ADFNode(Kind::HardBreak, {});
}

// ---------------------------------------------------------------------------

#define TAVOLIN_ADF_DATA (m_d ? *m_d : emptyData())

QString ADFNode::typeName() const
{
    if (m_kind == Kind::Unknown)
        return TAVOLIN_ADF_DATA.s1.value_or(QString());
    return kindName(m_kind);
}

const QList<ADFNode> &ADFNode::content() const noexcept
{
    return TAVOLIN_ADF_DATA.content;
}

bool ADFNode::hasContent() const noexcept
{
    if (m_kind == Kind::Unknown)
        return TAVOLIN_ADF_DATA.contentPresent;
    return isContainer(m_kind);
}

qint64 ADFNode::level() const noexcept
{
    return m_kind == Kind::Heading ? TAVOLIN_ADF_DATA.level : 0;
}

const std::optional<QString> &ADFNode::language() const noexcept
{
    return m_kind == Kind::CodeBlock ? TAVOLIN_ADF_DATA.s1 : noString();
}

const std::optional<QString> &ADFNode::layout() const noexcept
{
    return m_kind == Kind::MediaSingle ? TAVOLIN_ADF_DATA.s1 : noString();
}

const std::optional<QString> &ADFNode::widthType() const noexcept
{
    return m_kind == Kind::MediaSingle ? TAVOLIN_ADF_DATA.s2 : noString();
}

const std::optional<ADFNumber> &ADFNode::width() const noexcept
{
    return TAVOLIN_ADF_DATA.width;
}

const std::optional<ADFNumber> &ADFNode::height() const noexcept
{
    return TAVOLIN_ADF_DATA.height;
}

const std::optional<QString> &ADFNode::collection() const noexcept
{
    return m_kind == Kind::Media ? TAVOLIN_ADF_DATA.s3 : noString();
}

QString ADFNode::mediaType() const
{
    return m_kind == Kind::Media ? TAVOLIN_ADF_DATA.s2.value_or(QString()) : QString();
}

std::optional<QString> ADFNode::id() const
{
    switch (m_kind) {
    case Kind::Media:
    case Kind::Mention:
        return TAVOLIN_ADF_DATA.s1.value_or(QString());
    case Kind::Emoji:
        return TAVOLIN_ADF_DATA.s2;
    default:
        return std::nullopt;
    }
}

std::optional<QString> ADFNode::text() const
{
    switch (m_kind) {
    case Kind::Text:
        return TAVOLIN_ADF_DATA.s1.value_or(QString());
    case Kind::Mention:
        return TAVOLIN_ADF_DATA.s2.value_or(QString());
    case Kind::Emoji:
        return TAVOLIN_ADF_DATA.s3;
    default:
        return std::nullopt;
    }
}

QString ADFNode::shortName() const
{
    return m_kind == Kind::Emoji ? TAVOLIN_ADF_DATA.s1.value_or(QString()) : QString();
}

const std::optional<QString> &ADFNode::accessLevel() const noexcept
{
    return m_kind == Kind::Mention ? TAVOLIN_ADF_DATA.s3 : noString();
}

QString ADFNode::url() const
{
    return m_kind == Kind::InlineCard ? TAVOLIN_ADF_DATA.s1.value_or(QString()) : QString();
}

QString ADFNode::panelType() const
{
    return m_kind == Kind::Panel ? TAVOLIN_ADF_DATA.s1.value_or(QString()) : QString();
}

const QList<ADFMark> &ADFNode::marks() const noexcept
{
    return TAVOLIN_ADF_DATA.marks;
}

const std::optional<ADFAttributes> &ADFNode::attrs() const noexcept
{
    return TAVOLIN_ADF_DATA.attrs;
}

QString ADFNode::plainText() const
{
    QString out;
    appendPlainText(out);
    return out;
}

void ADFNode::appendPlainText(QString &out) const
{
    const Data &d = TAVOLIN_ADF_DATA;
    switch (m_kind) {
    case Kind::Paragraph:
    case Kind::Heading:
    case Kind::ListItem:
    case Kind::CodeBlock:
    case Kind::Blockquote:
    case Kind::TableHeader:
    case Kind::TableCell:
    case Kind::Panel:
    case Kind::Unknown:
        appendJoined(d.content, out, {});
        return;
    case Kind::BulletList:
    case Kind::OrderedList:
    case Kind::Table:
    case Kind::TableRow:
        appendJoined(d.content, out, u"\n");
        return;
    case Kind::MediaGroup:
    case Kind::MediaSingle:
    case Kind::Media:
        return;
    case Kind::Text:
    case Kind::InlineCard:
        if (d.s1)
            out += *d.s1;
        return;
    case Kind::Emoji:
        if (d.s3)
            out += *d.s3;
        return;
    case Kind::Mention:
        if (d.s2)
            out += *d.s2;
        return;
    case Kind::Rule:
        out += QLatin1String("---");
        return;
    case Kind::HardBreak:
        out += u'\n';
        return;
    }
}

bool operator==(const ADFNode &a, const ADFNode &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    if (a.m_d == b.m_d)
        return true;
    const ADFNode::Data &x = a.m_d ? *a.m_d : emptyData();
    const ADFNode::Data &y = b.m_d ? *b.m_d : emptyData();
    return x.level == y.level && x.contentPresent == y.contentPresent && x.width == y.width
        && x.height == y.height && optionalTextEquals(x.s1, y.s1) && optionalTextEquals(x.s2, y.s2)
        && optionalTextEquals(x.s3, y.s3) && jsonEquals(x.marks, y.marks) && jsonEquals(x.attrs, y.attrs)
        && jsonEquals(x.content, y.content);
}

#undef TAVOLIN_ADF_DATA

// ---------------------------------------------------------------------------

ADFNode JsonCodec<ADFNode>::decode(const QJsonValue &value, const CodingPath &path)
{
    return decodeNode(value, path, 0);
}

QJsonValue JsonCodec<ADFNode>::encode(const ADFNode &node, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kType, node.typeName());
    const QList<ADFNode> &content = node.content();
    auto writeContent = [&](bool always) {
        if (always || !content.isEmpty())
            object.insert(kContent, encodeChildren(content, path));
    };

    switch (node.kind()) {
    case Kind::Paragraph:
        writeContent(false);
        break;
    case Kind::Heading:
        object.insert(kAttrs, QJsonObject{{QLatin1String("level"), QJsonValue(node.level())}});
        writeContent(false);
        break;
    case Kind::BulletList:
    case Kind::OrderedList:
    case Kind::ListItem:
    case Kind::Blockquote:
    case Kind::MediaGroup:
    case Kind::Table:
    case Kind::TableRow:
    case Kind::TableHeader:
    case Kind::TableCell:
        writeContent(true);
        break;
    case Kind::CodeBlock:
        if (node.language())
            object.insert(kAttrs, QJsonObject{{QLatin1String("language"), *node.language()}});
        writeContent(false);
        break;
    case Kind::MediaSingle: {
        QJsonObject attrs;
        if (node.layout())
            attrs.insert(QLatin1String("layout"), *node.layout());
        if (node.width())
            attrs.insert(QLatin1String("width"), encodeNumber(*node.width()));
        if (node.widthType())
            attrs.insert(QLatin1String("widthType"), *node.widthType());
        if (!attrs.isEmpty())
            object.insert(kAttrs, attrs);
        writeContent(true);
        break;
    }
    case Kind::Media: {
        QJsonObject attrs{{QLatin1String("id"), node.id().value_or(QString())}, {kType, node.mediaType()}};
        if (node.collection())
            attrs.insert(QLatin1String("collection"), *node.collection());
        if (node.width())
            attrs.insert(QLatin1String("width"), encodeNumber(*node.width()));
        if (node.height())
            attrs.insert(QLatin1String("height"), encodeNumber(*node.height()));
        object.insert(kAttrs, attrs);
        break;
    }
    case Kind::Text:
        object.insert(kText, node.text().value_or(QString()));
        if (!node.marks().isEmpty())
            object.insert(kMarks, JsonCodec<QList<ADFMark>>::encode(node.marks(), CodingPath(path, kMarks)));
        break;
    case Kind::Emoji: {
        QJsonObject attrs{{QLatin1String("shortName"), node.shortName()}};
        if (const std::optional<QString> id = node.id())
            attrs.insert(QLatin1String("id"), *id);
        object.insert(kAttrs, attrs);
        if (const std::optional<QString> text = node.text())
            object.insert(kText, *text);
        break;
    }
    case Kind::Mention: {
        QJsonObject attrs{{QLatin1String("id"), node.id().value_or(QString())},
                          {kText, node.text().value_or(QString())}};
        if (node.accessLevel())
            attrs.insert(QLatin1String("accessLevel"), *node.accessLevel());
        object.insert(kAttrs, attrs);
        break;
    }
    case Kind::InlineCard:
        object.insert(kAttrs, QJsonObject{{QLatin1String("url"), node.url()}});
        break;
    case Kind::Panel:
        object.insert(kAttrs, QJsonObject{{QLatin1String("panelType"), node.panelType()}});
        writeContent(true);
        break;
    case Kind::Unknown:
        if (node.attrs())
            object.insert(kAttrs, JsonCodec<ADFAttributes>::encode(*node.attrs(), CodingPath(path, kAttrs)));
        if (node.hasContent())
            writeContent(true);
        break;
    case Kind::Rule:
    case Kind::HardBreak:
        break;
    }
    return object;
}
