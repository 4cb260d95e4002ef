#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraAttachment;

// An attachment of the issue as its tile shows it. Texts the site left out
// are empty; a size it left out is -1.
struct DetailAttachment
{
    Q_GADGET
    QML_VALUE_TYPE(detailAttachment)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString filename MEMBER filename CONSTANT)
    Q_PROPERTY(QString mimeType MEMBER mimeType CONSTANT)
    Q_PROPERTY(qint64 size MEMBER size CONSTANT)
    Q_PROPERTY(QString content MEMBER content CONSTANT)
    Q_PROPERTY(QString thumbnail MEMBER thumbnail CONSTANT)
    Q_PROPERTY(QString created MEMBER created CONSTANT)

public:
    QString id;
    QString filename;
    QString mimeType;
    qint64 size = -1;
    QString content;
    QString thumbnail;
    QString created;

    static DetailAttachment from(const JiraAttachment &attachment);

    friend bool operator==(const DetailAttachment &, const DetailAttachment &) = default;
};

Q_DECLARE_METATYPE(DetailAttachment)
