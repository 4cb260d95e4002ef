#pragma once

#include "model/AnyCodableValue.h"
#include "model/JsonCodec.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The attributes of a node or mark type this model does not recognise, kept
// member for member as JSON values.
using ADFAttributes = QMap<QString, AnyCodableValue>;

// One text mark of a rich-text (Atlassian Document Format) document.
//
// Nine cases. A mark type that is not recognised survives decoding and
// encoding as Kind::Unknown with its type string and its attrs object. A mark
// read from a document keeps the attributes and members its case does not
// type and is written back as it came.
// Decoding and encoding go through JsonCodec<ADFMark> (see JsonCodec.h).
class ADFMark
{
public:
    enum class Kind : quint8 { Link, TextColor, SubSup, Unknown, Strong, Em, Code, Strike, Underline };

    ADFMark() = default; // strong

    static ADFMark link(QString href, std::optional<QString> title = std::nullopt);
    static ADFMark textColor(QString color);
    static ADFMark subsup(QString type);
    static ADFMark unknown(QString type, std::optional<ADFAttributes> attrs = std::nullopt);
    static ADFMark strong() { return ADFMark(Kind::Strong); }
    static ADFMark em() { return ADFMark(Kind::Em); }
    static ADFMark code() { return ADFMark(Kind::Code); }
    static ADFMark strike() { return ADFMark(Kind::Strike); }
    static ADFMark underline() { return ADFMark(Kind::Underline); }

    Kind kind() const noexcept { return m_kind; }
    // The JSON "type": the case name, or the stored type of an unknown mark.
    QString typeName() const;

    const QString &href() const noexcept { return m_value; }   // Link
    const std::optional<QString> &title() const noexcept { return m_title; } // Link
    const QString &color() const noexcept { return m_value; }  // TextColor
    const QString &subsupType() const noexcept { return m_value; } // SubSup ("sub" or "sup")
    const std::optional<ADFAttributes> &attrs() const noexcept { return m_attrs; } // Unknown

    friend bool operator==(const ADFMark &a, const ADFMark &b);

private:
    friend struct JsonCodec<ADFMark>;
    explicit ADFMark(Kind kind) : m_kind(kind) {}

    QString m_value; // href, color, subsup type, or the unknown type
    std::optional<QString> m_title;
    std::optional<ADFAttributes> m_attrs;
    QJsonObject m_keptAttrs;   // attrs members the case does not type, as read
    QJsonObject m_keptMembers; // other members the case does not type, as read
    Kind m_kind = Kind::Strong;
};

template<>
struct JsonCodec<ADFMark>
{
    static ADFMark decode(const JsonView &value, const CodingPath &path);
    static QJsonValue encode(const ADFMark &mark, const CodingPath &path);
    static bool equal(const ADFMark &a, const ADFMark &b) { return a == b; }
};
