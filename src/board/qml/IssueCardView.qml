import QtQuick
import QtQuick.Layouts
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to create the
// inline components of its Loaders under it.

// One issue as a card: key and summary always, the other rows as the card
// display options say. Sizes of text and icons follow the board's scale.
Rectangle {
    id: root

    required property var card      // BoardCard
    required property var display   // BoardCardDisplay
    property bool isSelected: false
    property bool isDragging: false

    readonly property real s: display ? display.fontScale : 1
    function px(n) { return Math.max(1, Math.round(n * root.s)) }

    implicitHeight: content.implicitHeight + 20
    color: isSelected ? Qt.tint(Theme.surface, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)) : Theme.surface
    radius: 8
    border.width: isSelected ? 2 : 1
    border.color: isSelected ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.2)
    opacity: isDragging ? 0.5 : 1

    readonly property color epicColor: BoardPresentation.color(card.epicColor, Theme.dark)
    readonly property var labelsShown: card.labels.slice(0, 3)

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 6

        RowLayout {
            objectName: "cardHeader"
            spacing: 6
            Layout.fillWidth: true
            IssueTypeIconView {
                visible: root.display.showIssueType
                hasType: root.card.hasIssueType
                typeName: root.card.issueTypeName
                iconUrl: root.card.issueTypeIconUrl
                size: root.px(14)
            }
            PlainLabel {
                text: root.card.key
                font.pixelSize: root.px(11)
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
            PriorityIconView {
                objectName: "cardPriority"
                visible: root.display.showPriority && root.card.hasPriority
                hasPriority: root.card.hasPriority
                priorityName: root.card.priorityName
                iconUrl: root.card.priorityIconUrl
                size: root.px(14)
            }
        }

        PlainLabel {
            objectName: "cardSummary"
            Layout.fillWidth: true
            text: root.card.summary
            font.pixelSize: root.px(13)
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Flow {
            objectName: "cardLabels"
            visible: root.display.showLabels && root.card.labels.length > 0
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: root.labelsShown
                delegate: Rectangle {
                    required property string modelData
                    width: chip.implicitWidth + 12
                    height: chip.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(root.purple.r, root.purple.g, root.purple.b, 0.15)
                    PlainLabel {
                        id: chip
                        anchors.centerIn: parent
                        text: parent.modelData
                        font.pixelSize: root.px(10)
                        color: root.purple
                    }
                }
            }
            PlainLabel {
                visible: root.card.labels.length > 3
                text: "+" + (root.card.labels.length - 3)
                font.pixelSize: root.px(10)
                color: Theme.secondaryText
            }
        }

        // Rows the display options turn off are not built at all (a board
        // builds a card for every row in view).
        Loader {
            objectName: "cardFixVersions"
            active: root.display.showFixVersion
            visible: active && root.card.fixVersions.length > 0
            Layout.fillWidth: true
            sourceComponent: RowLayout {
                spacing: 4
                SvgIcon { name: "tag"; width: root.px(10); height: width; color: Theme.secondaryText }
                PlainLabel {
                    Layout.fillWidth: true
                    text: root.card.fixVersions
                    font.pixelSize: root.px(10)
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Rectangle {
            objectName: "cardEpic"
            visible: root.display.showEpic && root.card.hasEpic
            Layout.maximumWidth: content.width
            implicitWidth: epicRow.implicitWidth + 12
            implicitHeight: epicRow.implicitHeight + 4
            radius: 4
            color: Qt.rgba(root.epicColor.r, root.epicColor.g, root.epicColor.b, 0.1)
            RowLayout {
                id: epicRow
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 12)
                spacing: 4
                SvgIcon { name: "bolt.fill"; width: root.px(10); height: width; color: root.epicColor }
                PlainLabel {
                    visible: root.card.epicKey.length > 0
                    text: root.card.epicKey
                    font.pixelSize: root.px(10)
                    font.weight: Font.Medium
                    color: root.epicColor
                }
                PlainLabel {
                    visible: root.card.epicName.length > 0
                    Layout.fillWidth: true
                    text: root.card.epicName
                    font.pixelSize: root.px(10)
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        Loader {
            objectName: "cardExtraFields"
            active: root.display.extraFieldIds.length > 0
            visible: active && root.card.extraFields.length > 0
            Layout.fillWidth: true
            sourceComponent: ColumnLayout {
                spacing: 4
                Repeater {
                    model: root.card.extraFields
                    delegate: RowLayout {
                        id: extraRow
                        required property var modelData
                        spacing: 4
                        Layout.fillWidth: true
                        // A long field name takes at most half the row and elides.
                        PlainLabel {
                            text: extraRow.modelData.name
                            font.pixelSize: root.px(10)
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.min(implicitWidth, content.width / 2)
                        }
                        PlainLabel { text: ":"; font.pixelSize: root.px(10); color: Theme.secondaryText }
                        // A person's 14-point picture beside the name, gray until it
                        // has loaded and when it fails.
                        Rectangle {
                            objectName: "cardFieldAvatar"
                            visible: extraRow.modelData.isUser && extraRow.modelData.avatarUrl !== ""
                            implicitWidth: 14
                            implicitHeight: 14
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
                        PlainLabel {
                            visible: !extraRow.modelData.isFlag
                            Layout.fillWidth: true
                            text: extraRow.modelData.text
                            font.pixelSize: root.px(10)
                            color: Theme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        SvgIcon {
                            visible: extraRow.modelData.isFlag
                            name: extraRow.modelData.flag ? "checkmark.circle.fill" : "circle"
                            width: root.px(10)
                            height: width
                            color: extraRow.modelData.flag ? BoardPresentation.color("green", Theme.dark) : Theme.secondaryText
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "cardBottom"
            spacing: 8
            Layout.fillWidth: true
            Loader {
                objectName: "cardStoryPoints"
                active: root.display.showStoryPoints
                visible: active && root.card.storyPoints.length > 0
                sourceComponent: Rectangle {
                    implicitWidth: points.implicitWidth + 12
                    implicitHeight: points.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(root.blue.r, root.blue.g, root.blue.b, 0.1)
                    PlainLabel {
                        id: points
                        anchors.centerIn: parent
                        text: root.card.storyPoints
                        font.pixelSize: root.px(10)
                        color: Theme.secondaryText
                    }
                }
            }
            PlainLabel {
                objectName: "cardDueDate"
                visible: root.display.showDueDate && root.card.dueDate.length > 0
                text: BoardPresentation.dueText(root.card.dueDate)
                font.pixelSize: root.px(10)
                color: {
                    const tone = BoardPresentation.dueTone(root.card.dueDate)
                    if (tone === BoardPresentation.Overdue)
                        return BoardPresentation.color("red", Theme.dark)
                    if (tone === BoardPresentation.Today)
                        return BoardPresentation.color("orange", Theme.dark)
                    return Theme.secondaryText
                }
            }
            Item { Layout.fillWidth: true; implicitHeight: 1 }
            AvatarView {
                objectName: "cardAssignee"
                visible: root.display.showAssignee
                hasUser: root.card.hasAssignee
                displayName: root.card.assigneeName
                avatarUrl: root.card.assigneeAvatarUrl
                size: root.px(20)
                maskColor: root.color
            }
        }
    }

    readonly property color purple: BoardPresentation.color("purple", Theme.dark)
    readonly property color blue: BoardPresentation.color("blue", Theme.dark)
}
