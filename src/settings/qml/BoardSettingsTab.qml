pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Board: the column order, how long done issues stay, and the text size.
SettingsForm {
    id: tab
    objectName: "boardSettingsTab"

    required property SettingsPreferences settings

    readonly property var orderedColumns: BoardSettingsRules.orderedColumns(settings.columnOrder,
                                                                            settings.availableColumnNames)
    readonly property var expirationChoices: [
        { title: qsTr("Show all"), value: 0 },
        { title: qsTr("7 days"), value: 7 },
        { title: qsTr("14 days"), value: 14 },
        { title: qsTr("30 days"), value: 30 },
        { title: qsTr("60 days"), value: 60 },
        { title: qsTr("90 days"), value: 90 }
    ]
    // The scale as the board uses it: kept within the slider's range.
    readonly property real effectiveScale: Math.min(1.5, Math.max(0.8, settings.fontSizeScale))

    // Moves one row of the column list; the result becomes the saved order.
    function moveColumn(from, to) {
        const destination = to > from ? to + 1 : to
        tab.settings.columnOrder = BoardSettingsRules.moveColumns(tab.orderedColumns, [from], destination)
    }

    SettingsSection {
        title: qsTr("Column Order")
        footer: qsTr("Drag to reorder columns on the board.")

        Label {
            objectName: "noColumnsText"
            visible: tab.settings.availableColumnNames.length === 0
            text: qsTr("Load a board to configure column order.")
            color: Theme.secondaryText
            font.pointSize: Theme.font.pointSize * 0.85
        }
        // The rows move by dragging them (the row's area keeps the drag from
        // the form and the list, which would otherwise scroll); the list
        // scrolls with the wheel or its scroll bar, and by itself while a
        // row is dragged near its top or bottom.
        ListView {
            id: columnList
            objectName: "columnList"
            visible: tab.settings.availableColumnNames.length > 0
            Layout.fillWidth: true
            Layout.preferredHeight: BoardSettingsRules.listHeight(count)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: tab.orderedColumns
            // Every row stays built: the dragged row's area keeps the
            // pointer while the list scrolls it out of view.
            cacheBuffer: count * 24
            // The row being dragged, where it would go, and the pointer's
            // height in the list (for the scrolling at the edges).
            property int dragFrom: -1
            property int dropIndex: -1
            property real dragY: 0
            readonly property bool scrolls: contentHeight > height

            function updateDrop() {
                const y = columnList.dragY + columnList.contentY
                columnList.dropIndex = Math.max(0, Math.min(columnList.count - 1, Math.floor(y / 24)))
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "columnListScrollBar"
                policy: columnList.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Timer {
                objectName: "columnEdgeScroll"
                interval: 30
                repeat: true
                running: columnList.dragFrom >= 0 && columnList.scrolls
                onTriggered: {
                    const edge = 24
                    let step = 0
                    if (columnList.dragY < edge)
                        step = -Math.ceil((edge - columnList.dragY) / 3)
                    else if (columnList.dragY > columnList.height - edge)
                        step = Math.ceil((columnList.dragY - (columnList.height - edge)) / 3)
                    if (step === 0)
                        return
                    const bottom = Math.max(0, columnList.contentHeight - columnList.height)
                    columnList.contentY = Math.max(0, Math.min(bottom, columnList.contentY + step))
                    columnList.updateDrop()
                }
            }

            delegate: Item {
                id: columnRow
                required property string modelData
                required property int index
                width: columnList.width - (columnList.scrolls ? columnList.ScrollBar.vertical.width : 0)
                height: 24

                Rectangle {
                    anchors.fill: parent
                    radius: Theme.smallRadius
                    color: columnList.dragFrom === columnRow.index ? Theme.selection : "transparent"
                }
                Rectangle {
                    objectName: "columnDropLine"
                    visible: columnList.dragFrom >= 0 && columnList.dropIndex === columnRow.index
                             && columnList.dropIndex !== columnList.dragFrom
                    width: parent.width
                    height: 2
                    color: Theme.accent
                    y: columnList.dropIndex > columnList.dragFrom ? parent.height - 2 : 0
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    spacing: 8
                    SvgIcon { name: "line.3.horizontal"; color: Theme.tertiaryText }
                    Label {
                        text: columnRow.modelData
                        textFormat: Text.PlainText
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                MouseArea {
                    objectName: "columnDragArea"
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    preventStealing: true
                    onPressed: mouse => {
                        columnList.dragFrom = columnRow.index
                        columnList.dragY = mapToItem(columnList, mouse.x, mouse.y).y
                        columnList.updateDrop()
                    }
                    onPositionChanged: mouse => {
                        columnList.dragY = mapToItem(columnList, mouse.x, mouse.y).y
                        columnList.updateDrop()
                    }
                    onReleased: {
                        const from = columnList.dragFrom
                        const to = columnList.dropIndex
                        columnList.dragFrom = -1
                        columnList.dropIndex = -1
                        // After the release: the move rebuilds the rows.
                        if (from >= 0 && to >= 0 && to !== from)
                            Qt.callLater(tab.moveColumn, from, to)
                    }
                    onCanceled: {
                        columnList.dragFrom = -1
                        columnList.dropIndex = -1
                    }
                }
            }
        }
        Button {
            objectName: "resetColumnOrderButton"
            visible: tab.settings.columnOrder.length > 0 && tab.settings.availableColumnNames.length > 0
            text: qsTr("Reset to Default")
            onClicked: tab.settings.columnOrder = []
        }
    }

    SettingsSection {
        title: qsTr("Done Column Expiration")
        footer: qsTr("Automatically hide issues in Done columns that haven't been updated within the selected period.")

        SettingsChoiceRow {
            objectName: "expirationPicker"
            text: qsTr("Hide completed issues after")
            choices: tab.expirationChoices
            value: tab.settings.doneColumnExpirationDays /* 6.4 qmllint: qint64 unknown */ // qmllint disable type
            onChosen: value => tab.settings.doneColumnExpirationDays = value
        }
    }

    SettingsSection {
        title: qsTr("Font Size")

        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("A"); font.pixelSize: 10; color: Theme.secondaryText }
            Slider {
                id: fontSlider
                objectName: "fontSizeSlider"
                Layout.fillWidth: true
                from: 0.8
                to: 1.5
                stepSize: 0
                value: tab.effectiveScale
                onMoved: tab.settings.fontSizeScale = value
                Accessible.name: qsTr("Font Size")
                // Drawn in the app's colours: the style's own track is all
                // but unseen on the dark section.
                background: Rectangle {
                    objectName: "fontSizeTrack"
                    x: fontSlider.leftPadding
                    y: fontSlider.topPadding + (fontSlider.availableHeight - height) / 2
                    implicitWidth: 200
                    implicitHeight: 4
                    width: fontSlider.availableWidth
                    height: implicitHeight
                    radius: 2
                    color: Theme.tertiaryText
                    Rectangle {
                        width: fontSlider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                    }
                }
                handle: Rectangle {
                    x: fontSlider.leftPadding + fontSlider.visualPosition * (fontSlider.availableWidth - width)
                    y: fontSlider.topPadding + (fontSlider.availableHeight - height) / 2
                    implicitWidth: 16
                    implicitHeight: 16
                    radius: 8
                    color: fontSlider.pressed ? Theme.surfaceHover : "#ffffff"
                    border.color: Theme.tertiaryText
                    FocusRing { shown: fontSlider.visualFocus; radius: 8 + outset }
                }
            }
            Label { text: qsTr("A"); font.pixelSize: 18; color: Theme.secondaryText }
        }
        RowLayout {
            Label { text: qsTr("Preview:"); color: Theme.secondaryText }
            Label {
                objectName: "fontPreview"
                text: qsTr("Issue Card Text")
                color: Theme.text
                // The board scales its card text from the app font the same way.
                font.pointSize: Theme.font.pointSize * tab.effectiveScale
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: BoardSettingsRules.fontSizePresetList
                delegate: Button {
                    required property var modelData
                    objectName: "preset_" + modelData.label
                    text: modelData.label
                    readonly property bool tinted: BoardSettingsRules.isPresetActive(tab.settings.fontSizeScale,
                                                                                      modelData.scale)
                    highlighted: tinted
                    onClicked: tab.settings.fontSizeScale = modelData.scale
                }
            }
        }
    }
}
