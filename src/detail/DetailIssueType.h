#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraIssueType;

// An issue type with its icon address (empty when it has none).
struct DetailIssueType
{
    Q_GADGET
    QML_VALUE_TYPE(detailIssueType)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool subtask MEMBER subtask CONSTANT)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl CONSTANT)

public:
    QString id;
    QString name;
    bool subtask = false;
    QString iconUrl;

    static DetailIssueType from(const JiraIssueType &type);

    friend bool operator==(const DetailIssueType &, const DetailIssueType &) = default;
};

Q_DECLARE_METATYPE(DetailIssueType)
