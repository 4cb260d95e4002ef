#include "model/ADFMark.h"

#include "model/JsonMembers.h"

namespace {

using JsonMembers::optionalString;
using JsonMembers::requiredString;

const QLatin1String kMarkType("type");
const QLatin1String kMarkAttrs("attrs");

// The required attrs object of a link, textColor or subsup mark.
QJsonObject requiredAttrs(const JsonObjectView &object, const CodingPath &parent)
{
    const CodingPath path(parent, kMarkAttrs);
    const JsonView value = object.value(kMarkAttrs);
    if (value.isUndefined())
        JsonErrors::keyNotFound(path);
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    return value.toObject().toQJsonObject();
}

} // namespace

ADFMark ADFMark::link(QString href, std::optional<QString> title)
{
    ADFMark mark(Kind::Link);
    mark.m_value = std::move(href);
    mark.m_title = std::move(title);
    return mark;
}

ADFMark ADFMark::textColor(QString color)
{
    ADFMark mark(Kind::TextColor);
    mark.m_value = std::move(color);
    return mark;
}

ADFMark ADFMark::subsup(QString type)
{
    ADFMark mark(Kind::SubSup);
    mark.m_value = std::move(type);
    return mark;
}

ADFMark ADFMark::unknown(QString type, std::optional<ADFAttributes> attrs)
{
    ADFMark mark(Kind::Unknown);
    mark.m_value = std::move(type);
    mark.m_attrs = std::move(attrs);
    return mark;
}

QString ADFMark::typeName() const
{
    switch (m_kind) {
    case Kind::Link:
        return QStringLiteral("link");
    case Kind::TextColor:
        return QStringLiteral("textColor");
    case Kind::SubSup:
        return QStringLiteral("subsup");
    case Kind::Unknown:
        return m_value;
    case Kind::Strong:
        return QStringLiteral("strong");
    case Kind::Em:
        return QStringLiteral("em");
    case Kind::Code:
        return QStringLiteral("code");
    case Kind::Strike:
        return QStringLiteral("strike");
    case Kind::Underline:
        break;
    }
    return QStringLiteral("underline");
}

bool operator==(const ADFMark &a, const ADFMark &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    return textEquals(a.m_value, b.m_value) && jsonEquals(a.m_title, b.m_title) && jsonEquals(a.m_attrs, b.m_attrs)
        && a.m_keptAttrs == b.m_keptAttrs && a.m_keptMembers == b.m_keptMembers;
}

ADFMark JsonCodec<ADFMark>::decode(const JsonView &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const JsonObjectView object = value.toObject();
    QString type = requiredString(object, kMarkType, path);

    ADFMark mark;
    const CodingPath attrsPath(path, kMarkAttrs);
    QJsonObject keptAttrs;
    bool attrsTyped = true; // whether "attrs" is read by the case (else kept as it came)
    if (type == u"strong") {
        mark = ADFMark::strong();
        attrsTyped = false;
    } else if (type == u"em") {
        mark = ADFMark::em();
        attrsTyped = false;
    } else if (type == u"code") {
        mark = ADFMark::code();
        attrsTyped = false;
    } else if (type == u"strike") {
        mark = ADFMark::strike();
        attrsTyped = false;
    } else if (type == u"underline") {
        mark = ADFMark::underline();
        attrsTyped = false;
    } else if (type == u"link") {
        keptAttrs = requiredAttrs(object, path);
        QString href = requiredString(keptAttrs, QLatin1String("href"), attrsPath);
        std::optional<QString> title = optionalString(keptAttrs, QLatin1String("title"), attrsPath);
        keptAttrs.remove(QLatin1String("href"));
        if (title)
            keptAttrs.remove(QLatin1String("title"));
        mark = ADFMark::link(std::move(href), std::move(title));
    } else if (type == u"textColor") {
        keptAttrs = requiredAttrs(object, path);
        mark = ADFMark::textColor(requiredString(keptAttrs, QLatin1String("color"), attrsPath));
        keptAttrs.remove(QLatin1String("color"));
    } else if (type == u"subsup") {
        keptAttrs = requiredAttrs(object, path);
        mark = ADFMark::subsup(requiredString(keptAttrs, kMarkType, attrsPath));
        keptAttrs.remove(kMarkType);
    } else {
        std::optional<ADFAttributes> attrs;
        const JsonView attrsValue = object.value(kMarkAttrs);
        if (!attrsValue.isUndefined() && !attrsValue.isNull())
            attrs = JsonCodec<ADFAttributes>::decode(attrsValue, attrsPath);
        else
            attrsTyped = false;
        mark = ADFMark::unknown(std::move(type), std::move(attrs));
    }

    // What the case does not type, kept to be written back as it came.
    mark.m_keptAttrs = std::move(keptAttrs);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() == kMarkType || (it.key() == kMarkAttrs && attrsTyped))
            continue;
        mark.m_keptMembers.insert(it.key(), it.value().toQJsonValue());
    }
    return mark;
}

QJsonValue JsonCodec<ADFMark>::encode(const ADFMark &mark, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kMarkType, mark.typeName());
    QJsonObject attrs;
    switch (mark.kind()) {
    case ADFMark::Kind::Link:
        attrs.insert(QLatin1String("href"), mark.href());
        if (mark.title())
            attrs.insert(QLatin1String("title"), *mark.title());
        break;
    case ADFMark::Kind::TextColor:
        attrs.insert(QLatin1String("color"), mark.color());
        break;
    case ADFMark::Kind::SubSup:
        attrs.insert(kMarkType, mark.subsupType());
        break;
    case ADFMark::Kind::Unknown:
        if (mark.attrs())
            object.insert(kMarkAttrs, JsonCodec<ADFAttributes>::encode(*mark.attrs(), CodingPath(path, kMarkAttrs)));
        break;
    case ADFMark::Kind::Strong:
    case ADFMark::Kind::Em:
    case ADFMark::Kind::Code:
    case ADFMark::Kind::Strike:
    case ADFMark::Kind::Underline:
        break;
    }
    for (auto it = mark.m_keptAttrs.constBegin(); it != mark.m_keptAttrs.constEnd(); ++it)
        attrs.insert(it.key(), *it);
    if (!attrs.isEmpty())
        object.insert(kMarkAttrs, attrs);
    for (auto it = mark.m_keptMembers.constBegin(); it != mark.m_keptMembers.constEnd(); ++it)
        object.insert(it.key(), *it);
    return object;
}
