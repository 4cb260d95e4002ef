#pragma once

// The payload of an ADFNode, shared by the node's accessors (ADFNode.cpp) and
// its JSON codec (ADFNodeCodec.cpp). Not for use outside the model.

#include "model/ADFNode.h"

#include <QHash>
#include <QJsonObject>

#include <memory>

// Which members a case uses (the rest stay default, so comparing every member
// compares the payload):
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
// and every container case its content. s1 is absent unless hasS1.
//
// A node read from a document also keeps what its case does not type, so that
// it is written back as it came: keptAttrs (attrs members such as localId,
// colspan or order, and typed members the document wrote as null),
// keptMembers (other members: marks on a media node, "content" on a leaf, ...)
// and the `form` bits below for the few places where the written form of a
// typed value is not its default. A node built in code has none of these.
//
// The members most nodes use (children, one text, marks) are inline; the
// rest live in Rare, made only for a node that has one of them, so that the
// paragraphs and text runs that make up most of a document stay small.
struct ADFNode::Data : QSharedData
{
    // Deviations of a read node from how its case is written by default.
    enum Form : quint16 {
        OmitLevel = 1 << 0,      // "level" was absent (Heading)
        OmitId = 1 << 1,         // "id" was absent (Media, Mention)
        OmitType = 1 << 2,       // "type" was absent (Media)
        OmitShortName = 1 << 3,  // "shortName" was absent (Emoji)
        OmitText = 1 << 4,       // "text" was absent (Mention)
        OmitUrl = 1 << 5,        // "url" was absent (InlineCard)
        OmitPanelType = 1 << 6,  // "panelType" was absent (Panel)
        EmptyAttrs = 1 << 7,     // "attrs" was an empty object
        EmptyContent = 1 << 8,   // "content" was [] where none is written by default
        NoContent = 1 << 9,      // "content" was absent where [] is written by default
        TextOnNode = 1 << 10,    // Emoji: the text was a member of the node, not of attrs
    };

    struct Rare
    {
        std::optional<ADFAttributes> attrs;
        std::optional<QString> s2;
        std::optional<QString> s3;
        std::optional<ADFNumber> width;
        std::optional<ADFNumber> height;
        QJsonObject keptAttrs;
        QJsonObject keptMembers;
        qint64 level = 0;

        friend bool operator==(const Rare &a, const Rare &b);
    };

    Data() : content() {}
    Data(const Data &other)
        : QSharedData(other), form(other.form), contentPresent(other.contentPresent), hasS1(other.hasS1),
          holdsMarks(other.holdsMarks), s1(other.s1),
          rare(other.rare ? std::make_unique<Rare>(*other.rare) : nullptr)
    {
        if (holdsMarks)
            new (&marks) QList<ADFMark>(other.marks);
        else
            new (&content) QList<ADFNode>(other.content);
    }
    Data &operator=(const Data &) = delete;
    ~Data()
    {
        if (holdsMarks)
            marks.~QList<ADFMark>();
        else
            content.~QList<ADFNode>();
    }

    // The rare members, made on first use.
    Rare &rareMembers()
    {
        if (!rare)
            rare = std::make_unique<Rare>();
        return *rare;
    }
    std::optional<QString> optionalS1() const { return hasS1 ? std::optional<QString>(s1) : std::nullopt; }
    void setS1(std::optional<QString> value)
    {
        hasS1 = value.has_value();
        s1 = value ? std::move(*value) : QString();
    }
    // A text node's marks take the place of the children it cannot have.
    void setMarks(QList<ADFMark> value)
    {
        if (!holdsMarks) {
            content.~QList<ADFNode>();
            new (&marks) QList<ADFMark>();
            holdsMarks = true;
        }
        marks = std::move(value);
    }
    const QList<ADFNode> &children() const;
    const QList<ADFMark> &markList() const;

    quint16 form = 0;
    bool contentPresent = true;
    bool hasS1 = false;
    bool holdsMarks = false;
    union {
        QList<ADFNode> content; // unless holdsMarks
        QList<ADFMark> marks;   // when holdsMarks
    };
    QString s1;
    std::unique_ptr<Rare> rare;
};

namespace ADFNodeKinds {

// The JSON type of a case ("paragraph", ...); empty for Unknown.
QString name(ADFNode::Kind kind);
// The case of a JSON type; Unknown when not recognised. "doc" reads as a
// paragraph.
ADFNode::Kind fromName(const QString &type);
// Whether the case holds children.
bool isContainer(ADFNode::Kind kind);

} // namespace ADFNodeKinds
