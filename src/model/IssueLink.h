/*
 * Models a link between two issues as nested structs that follow the nesting of the JSON. Each
 * struct lists its own keys in jsonFields(), so the table of a link names its type and its two
 * possible ends, and their contents are described by the tables of LinkType and LinkedIssue.
 */
#pragma once

#include "model/JiraIssueType.h"
#include "model/JiraStatus.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// One link between an issue and another (an element of "issuelinks"). Identity: id.
struct IssueLink
{
    // The kind of a link with its inward and outward texts.
    struct LinkType
    {
        QString id;
        QString name;
        QString inward;
        QString outward;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &LinkType::id),
                jsonField("name", &LinkType::name),
                jsonField("inward", &LinkType::inward),
                jsonField("outward", &LinkType::outward),
            };
        }
        friend bool operator==(const LinkType &a, const LinkType &b) { return jsonEquals(a, b); }
    };

    // The issue at the other end of a link.
    struct LinkedIssue
    {
        // A short extract of the other issue, with each entry optional on its own.
        struct LinkedIssueFields
        {
            std::optional<QString> summary;
            std::optional<JiraStatus> status;
            std::optional<JiraIssueType> issuetype;

            static constexpr auto jsonFields()
            {
                return std::tuple{
                    jsonField("summary", &LinkedIssueFields::summary),
                    jsonField("status", &LinkedIssueFields::status),
                    jsonField("issuetype", &LinkedIssueFields::issuetype),
                };
            }
            friend bool operator==(const LinkedIssueFields &a, const LinkedIssueFields &b) { return jsonEquals(a, b); }
        };

        QString id;
        QString key;
        // Reaching the summary takes two tests, one for this member and one for the summary inside
        // it.
        std::optional<LinkedIssueFields> fields;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &LinkedIssue::id),
                jsonField("key", &LinkedIssue::key),
                jsonField("fields", &LinkedIssue::fields),
            };
        }
        friend bool operator==(const LinkedIssue &a, const LinkedIssue &b) { return jsonEquals(a, b); }
    };

    QString id;
    LinkType type;
    // Nothing in this struct forces exactly one of the two ends to be present, so code that reads
    // a link has to test each before dereferencing it.
    std::optional<LinkedIssue> inwardIssue;
    std::optional<LinkedIssue> outwardIssue;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &IssueLink::id),
            jsonField("type", &IssueLink::type),
            jsonField("inwardIssue", &IssueLink::inwardIssue),
            jsonField("outwardIssue", &IssueLink::outwardIssue),
        };
    }
    friend bool operator==(const IssueLink &a, const IssueLink &b) { return jsonEquals(a, b); }
};
