import QtQuick
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to create the
// inline components of its Loaders under it.

// One issue as a card: key and summary always, the other rows as the card
// display options say. Sizes of text and icons follow the board's scale.
//
// A board builds a card for every row in view, so a card is kept light:
// plain Text items with the theme's colours, rows placed by a Column and
// anchors rather than layouts, and rows the display options turn off built
// only where they are cheap to keep hidden.
Rectangle {
    id: root

    required property var card      // BoardCard
    required property var display   // BoardCardDisplay
    property bool isSelected: false
    property bool isDragging: false

    readonly property real s: display ? display.fontScale : 1
    function px(n) { return Math.max(1, Math.round(n * root.s)) }
    // The card's sizes, worked out once for all of its rows.
    readonly property int px10: px(10)
    readonly property int px11: px(11)
    readonly property int px13: px(13)
    readonly property int px14: px(14)

    implicitHeight: content.implicitHeight + 20
    color: isSelected ? Qt.tint(Theme.surface, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)) : Theme.surface
    radius: 8
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.2)
    opacity: isDragging ? 0.5 : 1

    readonly property color epicColor: BoardPresentation.color(card.epicColor, Theme.dark)
    readonly property color purple: BoardPresentation.color("purple", Theme.dark)

    // The column and the labels are placed as soon as they are complete,
    // rather than before the next frame: a list fills its view by the
    // heights its cards have when created, and builds cards it does not
    // need when they are still too short.
    Component.onCompleted: {
        labels.forceLayout()
        content.forceLayout()
    }

    Column {
        id: content
        x: 10
        y: 10
        width: root.width - 20
        spacing: 6

        // Rows place their parts side by side on whole pixels, each part as
        // wide and high as its implicit size rounded up and centred on the
        // row's middle, as a row layout does.
        Item {
            objectName: "cardHeader"
            width: content.width
            height: Math.max(typeIcon.visible ? typeIcon.height : 0, Math.ceil(keyText.implicitHeight),
                             priorityIcon.visible ? priorityIcon.height : 0)
            // The type's and the priority's pictures, each with its drawn
            // symbol while the picture loads, when it fails and without an
            // address (as IssueTypeIconView and PriorityIconView draw them;
            // here two items each, for the many cards of a board). A picture
            // draws nothing until it is ready.
            Image {
                id: typeIcon
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                visible: root.display.showIssueType
                width: root.px14
                height: root.px14
                source: root.card.issueTypeIconUrl
                sourceSize: Qt.size(Math.ceil(root.px14 * 2), Math.ceil(root.px14 * 2))
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                SvgIcon {
                    anchors.centerIn: parent
                    visible: typeIcon.status !== Image.Ready
                    width: root.px14 * 0.8
                    height: width
                    name: PictureSymbols.issueTypeSymbolName(root.card.issueTypeName, root.card.hasIssueType)
                    color: PictureSymbols.color(PictureSymbols.issueTypeSymbolColor(root.card.issueTypeName, root.card.hasIssueType), Theme.dark)
                }
            }
            Text {
                id: keyText
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                x: typeIcon.visible ? typeIcon.width + 6 : 0
                textFormat: Text.PlainText
                text: root.card.key
                font.pixelSize: root.px11
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
            Image {
                id: priorityIcon
                objectName: "cardPriority"
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                anchors.right: parent.right
                visible: root.display.showPriority && root.card.hasPriority
                width: root.px14
                height: root.px14
                source: root.card.priorityIconUrl
                sourceSize: Qt.size(Math.ceil(root.px14 * 2), Math.ceil(root.px14 * 2))
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                SvgIcon {
                    anchors.centerIn: parent
                    visible: priorityIcon.status !== Image.Ready
                    width: root.px14 * 0.8
                    height: width
                    name: PictureSymbols.prioritySymbolName(root.card.priorityName, root.card.hasPriority)
                    color: PictureSymbols.color(PictureSymbols.prioritySymbolColor(root.card.priorityName, root.card.hasPriority), Theme.dark)
                }
            }
        }

        Text {
            objectName: "cardSummary"
            width: content.width
            textFormat: Text.PlainText
            text: root.card.summary
            font.pixelSize: root.px13
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Flow {
            id: labels
            objectName: "cardLabels"
            visible: root.display.showLabels && root.card.labels.length > 0
            width: content.width
            spacing: 4
            Repeater {
                model: root.display.showLabels ? root.card.labels.slice(0, 3) : []
                delegate: Rectangle {
                    required property string modelData
                    width: chip.implicitWidth + 12
                    height: chip.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(root.purple.r, root.purple.g, root.purple.b, 0.15)
                    Text {
                        id: chip
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: parent.modelData
                        font.pixelSize: root.px10
                        color: root.purple
                    }
                }
            }
            Text {
                visible: root.card.labels.length > 3
                textFormat: Text.PlainText
                text: "+" + (root.card.labels.length - 3)
                font.pixelSize: root.px10
                color: Theme.secondaryText
            }
        }

        // Rows the display options turn off are not built at all (a board
        // builds a card for every row in view).
        Loader {
            objectName: "cardFixVersions"
            active: root.display.showFixVersion
            visible: active && root.card.fixVersions.length > 0
            width: content.width
            sourceComponent: Item {
                implicitHeight: Math.max(tagIcon.height, Math.ceil(versionsText.implicitHeight))
                // Row symbols keep their own 16-point size.
                SvgIcon {
                    id: tagIcon
                    y: Math.round((parent.height - Math.ceil(height)) / 2)
                    name: "tag"
                    color: Theme.secondaryText
                }
                Text {
                    id: versionsText
                    y: Math.round((parent.height - Math.ceil(height)) / 2)
                    x: tagIcon.width + 4
                    width: parent.width - x
                    textFormat: Text.PlainText
                    text: root.card.fixVersions
                    font.pixelSize: root.px10
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        // The epic as a chip: bolt, key and name, as wide as it needs up to
        // the card's width (the name elides).
        Rectangle {
            id: epicChip
            objectName: "cardEpic"
            visible: root.display.showEpic && root.card.hasEpic
            readonly property bool hasKey: root.card.epicKey.length > 0
            readonly property bool hasName: root.card.epicName.length > 0
            readonly property real rowWidth: epicIcon.width + (hasKey ? 4 + Math.ceil(epicKey.implicitWidth) : 0)
                                             + (hasName ? 4 + Math.ceil(epicName.implicitWidth) : 0)
            width: Math.min(rowWidth + 12, content.width)
            height: Math.max(epicIcon.height, hasKey ? Math.ceil(epicKey.implicitHeight) : 0,
                             hasName ? Math.ceil(epicName.implicitHeight) : 0) + 4
            radius: 4
            color: Qt.rgba(root.epicColor.r, root.epicColor.g, root.epicColor.b, 0.1)
            SvgIcon {
                id: epicIcon
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                x: 6
                name: "bolt.fill"
                color: root.epicColor
            }
            Text {
                id: epicKey
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                x: epicIcon.x + epicIcon.width + 4
                visible: epicChip.hasKey
                textFormat: Text.PlainText
                text: root.card.epicKey
                font.pixelSize: root.px10
                font.weight: Font.Medium
                color: root.epicColor
            }
            Text {
                id: epicName
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                x: epicChip.hasKey ? epicKey.x + Math.ceil(epicKey.implicitWidth) + 4 : epicKey.x
                width: Math.max(0, Math.min(Math.ceil(implicitWidth), epicChip.width - 6 - x))
                visible: epicChip.hasName
                textFormat: Text.PlainText
                text: root.card.epicName
                font.pixelSize: root.px10
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Loader {
            objectName: "cardExtraFields"
            active: root.display.extraFieldIds.length > 0
            visible: active && root.card.extraFields.length > 0
            width: content.width
            sourceComponent: Column {
                spacing: 4
                Repeater {
                    model: root.card.extraFields
                    // "Name : value" on one line: the name as wide as it is
                    // but at most half the row, then the colon, a person's
                    // picture, and the value (or the flag's symbol) in what
                    // is left. Parts sit on whole pixels, centred on the row.
                    delegate: Item {
                        id: extraRow
                        required property var modelData
                        readonly property real valueX: fieldAvatar.visible ? fieldAvatar.x + fieldAvatar.width + 4
                                                                          : colon.x + Math.ceil(colon.implicitWidth) + 4
                        width: content.width
                        height: Math.max(Math.ceil(fieldName.implicitHeight), fieldAvatar.visible ? fieldAvatar.height : 0,
                                         fieldValue.visible ? Math.ceil(fieldValue.implicitHeight) : 0,
                                         fieldFlag.visible ? fieldFlag.height : 0)
                        Text {
                            id: fieldName
                            y: Math.round((extraRow.height - Math.ceil(implicitHeight)) / 2)
                            width: Math.min(Math.ceil(implicitWidth), Math.floor(extraRow.width / 2))
                            textFormat: Text.PlainText
                            text: extraRow.modelData.name
                            font.pixelSize: root.px10
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            id: colon
                            x: fieldName.width + 4
                            y: fieldName.y
                            textFormat: Text.PlainText
                            text: ":"
                            font.pixelSize: root.px10
                            color: Theme.secondaryText
                        }
                        // A person's 14-point picture beside the name, gray until it
                        // has loaded and when it fails.
                        Rectangle {
                            id: fieldAvatar
                            objectName: "cardFieldAvatar"
                            x: colon.x + Math.ceil(colon.implicitWidth) + 4
                            y: Math.round((extraRow.height - height) / 2)
                            visible: extraRow.modelData.isUser && extraRow.modelData.avatarUrl !== ""
                            width: 14
                            height: 14
                            radius: 7
                            color: fieldPicture.status === Image.Ready ? "transparent" : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                            Image {
                                id: fieldPicture
                                anchors.fill: parent
                                source: parent.visible ? extraRow.modelData.avatarUrl : ""
                                sourceSize: Qt.size(28, 28)
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                visible: status === Image.Ready
                            }
                            // Rounds the square picture into a circle without a layer.
                            Rectangle {
                                visible: fieldPicture.status === Image.Ready
                                anchors.centerIn: parent
                                width: 21
                                height: 21
                                radius: 10.5
                                color: "transparent"
                                border.width: 3.5
                                border.color: root.color
                            }
                        }
                        Text {
                            id: fieldValue
                            x: extraRow.valueX
                            y: Math.round((extraRow.height - Math.ceil(implicitHeight)) / 2)
                            width: Math.max(0, extraRow.width - x)
                            visible: !extraRow.modelData.isFlag
                            textFormat: Text.PlainText
                            text: extraRow.modelData.text
                            font.pixelSize: root.px10
                            color: Theme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        SvgIcon {
                            id: fieldFlag
                            x: extraRow.valueX
                            y: Math.round((extraRow.height - height) / 2)
                            visible: extraRow.modelData.isFlag
                            name: extraRow.modelData.flag ? "checkmark.circle.fill" : "circle"
                            width: root.px10
                            height: width
                            color: extraRow.modelData.flag ? BoardPresentation.color("green", Theme.dark) : Theme.secondaryText
                        }
                    }
                }
            }
        }

        Item {
            objectName: "cardBottom"
            width: content.width
            height: Math.max(1, storyPoints.visible ? storyPoints.height : 0,
                             dueDate.visible ? Math.ceil(dueDate.implicitHeight) : 0,
                             assignee.visible ? assignee.height : 0)
            Loader {
                id: storyPoints
                objectName: "cardStoryPoints"
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                active: root.display.showStoryPoints
                visible: active && root.card.storyPoints.length > 0
                width: item ? Math.ceil(item.implicitWidth) : 0
                height: item ? Math.ceil(item.implicitHeight) : 0
                sourceComponent: Rectangle {
                    readonly property color blue: BoardPresentation.color("blue", Theme.dark)
                    implicitWidth: points.implicitWidth + 12
                    implicitHeight: points.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(blue.r, blue.g, blue.b, 0.1)
                    Text {
                        id: points
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: root.card.storyPoints
                        font.pixelSize: root.px10
                        color: Theme.secondaryText
                    }
                }
            }
            Text {
                id: dueDate
                objectName: "cardDueDate"
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                x: storyPoints.visible ? storyPoints.width + 8 : 0
                visible: root.display.showDueDate && root.card.dueDate.length > 0
                textFormat: Text.PlainText
                text: visible ? BoardPresentation.dueText(root.card.dueDate) : ""
                font.pixelSize: root.px10
                color: {
                    if (!visible)
                        return Theme.secondaryText
                    const tone = BoardPresentation.dueTone(root.card.dueDate)
                    if (tone === BoardPresentation.Overdue)
                        return BoardPresentation.color("red", Theme.dark)
                    if (tone === BoardPresentation.Today)
                        return BoardPresentation.color("orange", Theme.dark)
                    return Theme.secondaryText
                }
            }
            AvatarView {
                id: assignee
                objectName: "cardAssignee"
                y: Math.round((parent.height - Math.ceil(height)) / 2)
                anchors.right: parent.right
                visible: root.display.showAssignee
                hasUser: root.card.hasAssignee
                displayName: root.card.assigneeName
                avatarUrl: root.card.assigneeAvatarUrl
                size: root.px(20)
                maskColor: root.color
            }
        }
    }
}
