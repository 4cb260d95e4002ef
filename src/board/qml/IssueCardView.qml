import QtQuick
import Tavolin

// One issue as a card: key and summary always, the other rows as the card
// display options say. Sizes of text and icons follow the board's scale.
//
// A board builds a card for every row in view, so the whole card is drawn
// by one item (IssueCardFace) with the theme's colours.
IssueCardFace {
    // card, display and isSelected are the face's own properties.
    property bool isDragging: false

    objectName: "cardFace"
    opacity: isDragging ? 0.5 : 1
    dark: Theme.dark
    surfaceColor: Theme.surface
    accentColor: Theme.accent
    textColor: Theme.text
    secondaryTextColor: Theme.secondaryText
}
