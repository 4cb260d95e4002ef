#pragma once

#include "model/JsonView.h"

#include <QString>

// The readable text of a rich-text value that did not decode as a document
// (nested too deep, or a node the strict reader refuses), so that it can at
// least be shown. Reads leniently: whatever is not a node object, or has no
// text, adds nothing. Text nodes, mentions, emoji and inline cards give their
// text; a hard break and the end of every block (paragraph, heading, list
// item, cell...) give a line break. Walks without recursion, so any depth the
// JSON reader accepted is fine. Empty when nothing readable is found.
namespace ADFTextSalvage {
QString plainText(const JsonView &value);
}
