#pragma once

#include "board/MoveIssueError.h"

#include <QString>

#include <exception>

// The one-sentence texts of failed board operations, as the board shows them.
namespace BoardFailure {

inline QString describe(const std::exception &error)
{
    return MoveIssueError::describe(error);
}

// For a failure that is no std::exception.
inline QString unknown()
{
    return QStringLiteral("Unknown error");
}

} // namespace BoardFailure
