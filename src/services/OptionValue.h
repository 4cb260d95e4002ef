#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

struct JiraIssueType;
struct JiraPriority;

// One entry of a list to choose from, as every view shows one (the panel,
// the create form, the sidebar, the settings and the pickers): what it is
// chosen by, the text it is shown by, its icon and a second text beside it.
struct OptionValue
{
    Q_GADGET
    QML_VALUE_TYPE(optionValue)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString iconUrl MEMBER iconUrl CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)

public:
    QString id;
    QString name;
    QString iconUrl; // empty when it has none
    // What the list says of it besides its name (a status's column, a
    // version's release date); empty for nothing.
    QString detail;

    static OptionValue from(const JiraPriority &priority);
    static OptionValue from(const JiraIssueType &type);
    template<class Record>
    static QList<OptionValue> listFrom(const QList<Record> &records)
    {
        QList<OptionValue> out;
        out.reserve(records.size());
        for (const Record &record : records)
            out.append(from(record));
        return out;
    }

    friend bool operator==(const OptionValue &, const OptionValue &) = default;
};

Q_DECLARE_METATYPE(OptionValue)
