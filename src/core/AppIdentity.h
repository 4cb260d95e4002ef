#pragma once

#include <QString>

// The application's reverse-DNS identifier. The logging subsystem, the data
// folder and the drag payload's MIME type all derive from it.
// The identifier as a string literal, for the places that need one at
// compile time (log category names).
#define TAVOLIN_APP_IDENTIFIER "io.tavolin.Tavolin"

namespace AppIdentity {

inline constexpr char identifier[] = TAVOLIN_APP_IDENTIFIER;
inline constexpr char displayName[] = "Tavolin";
inline constexpr char urlScheme[] = "tavolin";

inline QString issueDragMimeType()
{
    return QString::fromLatin1(identifier) + QStringLiteral(".issue");
}

} // namespace AppIdentity
