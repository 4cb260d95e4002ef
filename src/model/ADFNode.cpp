#include "model/ADFNodeData.h"

#include <QHash>

namespace {

using Kind = ADFNode::Kind;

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

} // namespace

QString ADFNodeKinds::name(Kind kind)
{
    for (const KindName &entry : kKindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

bool ADFNodeKinds::isContainer(Kind kind)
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

ADFNode::Kind ADFNodeKinds::fromName(const QString &type)
{
    const auto known = kindsByName().constFind(type);
    return known == kindsByName().cend() ? Kind::Unknown : *known;
}

namespace {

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

const QList<ADFNode> &ADFNode::Data::children() const
{
    static const QList<ADFNode> none;
    return holdsMarks ? none : content;
}

const QList<ADFMark> &ADFNode::Data::markList() const
{
    static const QList<ADFMark> none;
    return holdsMarks ? marks : none;
}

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
    withContent(d, std::move(content));
    if (level != 0)
        d->rareMembers().level = level;
    return ADFNode(Kind::Heading, std::move(d));
}

ADFNode ADFNode::codeBlock(std::optional<QString> language, QList<ADFNode> content)
{
    auto d = makeData();
    withContent(d, std::move(content))->setS1(std::move(language));
    return ADFNode(Kind::CodeBlock, std::move(d));
}

ADFNode ADFNode::mediaSingle(std::optional<QString> layout, QList<ADFNode> content, std::optional<ADFNumber> width,
                             std::optional<QString> widthType)
{
    auto d = makeData();
    withContent(d, std::move(content));
    d->setS1(std::move(layout));
    if (widthType || width) {
        d->rareMembers().s2 = std::move(widthType);
        d->rareMembers().width = width;
    }
    return ADFNode(Kind::MediaSingle, std::move(d));
}

ADFNode ADFNode::media(QString id, std::optional<QString> collection, QString type, std::optional<ADFNumber> width,
                       std::optional<ADFNumber> height)
{
    auto d = makeData();
    d->contentPresent = false;
    d->setS1(std::move(id));
    ADFNode::Data::Rare &rare = d->rareMembers();
    rare.s2 = std::move(type);
    rare.s3 = std::move(collection);
    rare.width = width;
    rare.height = height;
    return ADFNode(Kind::Media, std::move(d));
}

ADFNode ADFNode::text(QString text, QList<ADFMark> marks)
{
    auto d = makeData();
    d->contentPresent = false;
    d->setS1(std::move(text));
    if (!marks.isEmpty())
        d->setMarks(std::move(marks));
    return ADFNode(Kind::Text, std::move(d));
}

ADFNode ADFNode::emoji(QString shortName, std::optional<QString> id, std::optional<QString> text)
{
    auto d = makeData();
    d->contentPresent = false;
    d->setS1(std::move(shortName));
    if (id || text) {
        d->rareMembers().s2 = std::move(id);
        d->rareMembers().s3 = std::move(text);
    }
    return ADFNode(Kind::Emoji, std::move(d));
}

ADFNode ADFNode::mention(QString id, QString text, std::optional<QString> accessLevel)
{
    auto d = makeData();
    d->contentPresent = false;
    d->setS1(std::move(id));
    d->rareMembers().s2 = std::move(text);
    d->rareMembers().s3 = std::move(accessLevel);
    return ADFNode(Kind::Mention, std::move(d));
}

ADFNode ADFNode::inlineCard(QString url)
{
    auto d = makeData();
    d->contentPresent = false;
    d->setS1(std::move(url));
    return ADFNode(Kind::InlineCard, std::move(d));
}

ADFNode ADFNode::panel(QString panelType, QList<ADFNode> content)
{
    auto d = makeData();
    withContent(d, std::move(content))->setS1(std::move(panelType));
    return ADFNode(Kind::Panel, std::move(d));
}

ADFNode ADFNode::unknown(QString type, std::optional<ADFAttributes> attrs, std::optional<QList<ADFNode>> content)
{
    auto d = makeData();
    d->setS1(std::move(type));
    if (attrs)
        d->rareMembers().attrs = std::move(attrs);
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

namespace {
const ADFNode::Data::Rare &noRare()
{
    static const ADFNode::Data::Rare rare;
    return rare;
}
} // namespace

#define TAVOLIN_ADF_RARE (m_d && m_d->rare ? *m_d->rare : noRare())

QString ADFNode::typeName() const
{
    if (m_kind == Kind::Unknown)
        return TAVOLIN_ADF_DATA.s1;
    return ADFNodeKinds::name(m_kind);
}

const QList<ADFNode> &ADFNode::content() const noexcept
{
    return TAVOLIN_ADF_DATA.children();
}

bool ADFNode::hasContent() const noexcept
{
    if (m_kind == Kind::Unknown)
        return TAVOLIN_ADF_DATA.contentPresent;
    return ADFNodeKinds::isContainer(m_kind);
}

qint64 ADFNode::level() const noexcept
{
    return m_kind == Kind::Heading ? TAVOLIN_ADF_RARE.level : 0;
}

std::optional<QString> ADFNode::language() const
{
    return m_kind == Kind::CodeBlock ? TAVOLIN_ADF_DATA.optionalS1() : std::nullopt;
}

std::optional<QString> ADFNode::layout() const
{
    return m_kind == Kind::MediaSingle ? TAVOLIN_ADF_DATA.optionalS1() : std::nullopt;
}

const std::optional<QString> &ADFNode::widthType() const noexcept
{
    return m_kind == Kind::MediaSingle ? TAVOLIN_ADF_RARE.s2 : noString();
}

const std::optional<ADFNumber> &ADFNode::width() const noexcept
{
    return TAVOLIN_ADF_RARE.width;
}

const std::optional<ADFNumber> &ADFNode::height() const noexcept
{
    return TAVOLIN_ADF_RARE.height;
}

const std::optional<QString> &ADFNode::collection() const noexcept
{
    return m_kind == Kind::Media ? TAVOLIN_ADF_RARE.s3 : noString();
}

QString ADFNode::mediaType() const
{
    return m_kind == Kind::Media ? TAVOLIN_ADF_RARE.s2.value_or(QString()) : QString();
}

std::optional<QString> ADFNode::id() const
{
    switch (m_kind) {
    case Kind::Media:
    case Kind::Mention:
        return TAVOLIN_ADF_DATA.s1;
    case Kind::Emoji:
        return TAVOLIN_ADF_RARE.s2;
    default:
        return std::nullopt;
    }
}

std::optional<QString> ADFNode::text() const
{
    switch (m_kind) {
    case Kind::Text:
        return TAVOLIN_ADF_DATA.s1;
    case Kind::Mention:
        return TAVOLIN_ADF_RARE.s2.value_or(QString());
    case Kind::Emoji:
        return TAVOLIN_ADF_RARE.s3;
    default:
        return std::nullopt;
    }
}

QString ADFNode::shortName() const
{
    return m_kind == Kind::Emoji ? TAVOLIN_ADF_DATA.s1 : QString();
}

const std::optional<QString> &ADFNode::accessLevel() const noexcept
{
    return m_kind == Kind::Mention ? TAVOLIN_ADF_RARE.s3 : noString();
}

QString ADFNode::url() const
{
    return m_kind == Kind::InlineCard ? TAVOLIN_ADF_DATA.s1 : QString();
}

QString ADFNode::panelType() const
{
    return m_kind == Kind::Panel ? TAVOLIN_ADF_DATA.s1 : QString();
}

const QList<ADFMark> &ADFNode::marks() const noexcept
{
    return TAVOLIN_ADF_DATA.markList();
}

const std::optional<ADFAttributes> &ADFNode::attrs() const noexcept
{
    return TAVOLIN_ADF_RARE.attrs;
}

const QJsonObject &ADFNode::untypedAttrs() const noexcept
{
    return TAVOLIN_ADF_RARE.keptAttrs;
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
        appendJoined(d.children(), out, {});
        return;
    case Kind::BulletList:
    case Kind::OrderedList:
    case Kind::Table:
    case Kind::TableRow:
        appendJoined(d.children(), out, u"\n");
        return;
    case Kind::MediaGroup:
    case Kind::MediaSingle:
    case Kind::Media:
        return;
    case Kind::Text:
    case Kind::InlineCard:
        out += d.s1;
        return;
    case Kind::Emoji:
    case Kind::Mention:
        if (const std::optional<QString> text = this->text())
            out += *text;
        return;
    case Kind::Rule:
        out += QLatin1String("---");
        return;
    case Kind::HardBreak:
        out += u'\n';
        return;
    }
}

bool operator==(const ADFNode::Data::Rare &a, const ADFNode::Data::Rare &b)
{
    return a.level == b.level && a.width == b.width && a.height == b.height && optionalTextEquals(a.s2, b.s2)
        && optionalTextEquals(a.s3, b.s3) && jsonEquals(a.attrs, b.attrs) && a.keptAttrs == b.keptAttrs
        && a.keptMembers == b.keptMembers;
}

bool operator==(const ADFNode &a, const ADFNode &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    if (a.m_d == b.m_d)
        return true;
    const ADFNode::Data &x = a.m_d ? *a.m_d : emptyData();
    const ADFNode::Data &y = b.m_d ? *b.m_d : emptyData();
    const ADFNode::Data::Rare &xr = x.rare ? *x.rare : noRare();
    const ADFNode::Data::Rare &yr = y.rare ? *y.rare : noRare();
    return x.contentPresent == y.contentPresent && x.form == y.form && x.hasS1 == y.hasS1
        && textEquals(x.s1, y.s1) && xr == yr && jsonEquals(x.markList(), y.markList()) && jsonEquals(x.children(), y.children());
}

#undef TAVOLIN_ADF_RARE
#undef TAVOLIN_ADF_DATA

