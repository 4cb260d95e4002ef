#include "model/ADFMark.h"

#include "model/JsonMembers.h"

namespace {

using JsonMembers::optionalString;
using JsonMembers::requiredString;

const QLatin1String kType("type");
const QLatin1String kAttrs("attrs");

// The required attrs object of a link, textColor or subsup mark.
QJsonObject requiredAttrs(const QJsonObject &object, const CodingPath &parent)
{
    const CodingPath path(parent, kAttrs);
    const QJsonValue value = object.value(kAttrs);
    if (value.isUndefined())
        JsonErrors::keyNotFound(path);
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    return value.toObject();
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
    return textEquals(a.m_value, b.m_value) && jsonEquals(a.m_title, b.m_title) && jsonEquals(a.m_attrs, b.m_attrs);
}

ADFMark JsonCodec<ADFMark>::decode(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isObject())
        JsonErrors::typeMismatch(value, "Dictionary", path);
    const QJsonObject object = value.toObject();
    QString type = requiredString(object, kType, path);

    if (type == u"strong")
        return ADFMark::strong();
    if (type == u"em")
        return ADFMark::em();
    if (type == u"code")
        return ADFMark::code();
    if (type == u"strike")
        return ADFMark::strike();
    if (type == u"underline")
        return ADFMark::underline();

    const CodingPath attrsPath(path, kAttrs);
    if (type == u"link") {
        const QJsonObject attrs = requiredAttrs(object, path);
        QString href = requiredString(attrs, QLatin1String("href"), attrsPath);
        return ADFMark::link(std::move(href), optionalString(attrs, QLatin1String("title"), attrsPath));
    }
    if (type == u"textColor") {
        const QJsonObject attrs = requiredAttrs(object, path);
        return ADFMark::textColor(requiredString(attrs, QLatin1String("color"), attrsPath));
    }
    if (type == u"subsup") {
        const QJsonObject attrs = requiredAttrs(object, path);
        return ADFMark::subsup(requiredString(attrs, kType, attrsPath));
    }

    std::optional<ADFAttributes> attrs;
    const QJsonValue attrsValue = object.value(kAttrs);
    if (!attrsValue.isUndefined() && !attrsValue.isNull())
        attrs = JsonCodec<ADFAttributes>::decode(attrsValue, attrsPath);
    return ADFMark::unknown(std::move(type), std::move(attrs));
}

QJsonValue JsonCodec<ADFMark>::encode(const ADFMark &mark, const CodingPath &path)
{
    QJsonObject object;
    object.insert(kType, mark.typeName());
    switch (mark.kind()) {
    case ADFMark::Kind::Link: {
        QJsonObject attrs{{QLatin1String("href"), mark.href()}};
        if (mark.title())
            attrs.insert(QLatin1String("title"), *mark.title());
        object.insert(kAttrs, attrs);
        break;
    }
    case ADFMark::Kind::TextColor:
        object.insert(kAttrs, QJsonObject{{QLatin1String("color"), mark.color()}});
        break;
    case ADFMark::Kind::SubSup:
        object.insert(kAttrs, QJsonObject{{kType, mark.subsupType()}});
        break;
    case ADFMark::Kind::Unknown:
        if (mark.attrs())
            object.insert(kAttrs, JsonCodec<ADFAttributes>::encode(*mark.attrs(), CodingPath(path, kAttrs)));
        break;
    case ADFMark::Kind::Strong:
    case ADFMark::Kind::Em:
    case ADFMark::Kind::Code:
    case ADFMark::Kind::Strike:
    case ADFMark::Kind::Underline:
        break;
    }
    return object;
}
