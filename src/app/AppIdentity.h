#pragma once

#include <QString>

// The application's reverse-DNS identifier. The logging subsystem, the data
// folder and the drag payload's MIME type all derive from it.
namespace AppIdentity {

inline constexpr char identifier[] = "io.tavolin.Tavolin";
inline constexpr char displayName[] = "Tavolin";
inline constexpr char urlScheme[] = "tavolin";

inline QString issueDragMimeType()
{
    return QString::fromLatin1(identifier) + QStringLiteral(".issue");
}

} // namespace AppIdentity
