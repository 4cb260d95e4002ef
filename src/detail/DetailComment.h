#pragma once

#include "services/UserValue.h"

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraComment;

// A comment as its card shows it: author (hasAuthor false when the site
// names none), time (empty when not given) and the body's plain text. A body
// that cannot be read gives bodyUnreadable and the text found in it.
struct DetailComment
{
    Q_GADGET
    QML_VALUE_TYPE(detailComment)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(bool hasAuthor MEMBER hasAuthor CONSTANT)
    Q_PROPERTY(UserValue author MEMBER author CONSTANT)
    Q_PROPERTY(QString created MEMBER created CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool bodyUnreadable MEMBER bodyUnreadable CONSTANT)

public:
    QString id;
    bool hasAuthor = false;
    UserValue author;
    QString created;
    QString text;
    bool bodyUnreadable = false;

    static DetailComment from(const JiraComment &comment);

    friend bool operator==(const DetailComment &, const DetailComment &) = default;
};

Q_DECLARE_METATYPE(DetailComment)
