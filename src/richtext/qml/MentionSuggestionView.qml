pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavolin

// The mention suggestions of one editor: a list hanging below the caret that
// never takes the keyboard (the page keeps it). A click commits that row.
Popup {
    id: panel
    objectName: "mentionPanel"

    required property MentionSuggestionController controller
    readonly property MentionSuggestionViewModel viewModel: controller.viewModel

    x: controller.panelX
    // Below the caret; above it where the window has no room below.
    y: {
        const below = panel.controller.panelY;
        const view = panel.parent;
        if (!view || !view.Window.window)
            return below;
        const bottom = view.mapToItem(null, 0, below + panel.controller.panelHeight).y;
        return bottom + 8 <= view.Window.height ? below : panel.controller.panelAboveY;
    }
    width: controller.panelWidth
    height: controller.panelHeight
    visible: controller.panelVisible
    padding: 0
    // Kept inside the window, 8 from its edges: near the right edge (or
    // with room neither below nor above) the list moves in rather than run
    // off.
    margins: 8
    focus: false
    modal: false
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        radius: 8
        color: Theme.surface
        border.color: Theme.border
    }

    contentItem: ListView {
        id: list
        clip: true
        topMargin: 4
        bottomMargin: 4
        model: panel.viewModel.items
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Rectangle {
            id: row
            objectName: "mentionRow"
            required property userValue modelData
            required property int index
            width: list.width
            height: name.implicitHeight + 14
            color: index === panel.viewModel.selectedIndex ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25)
                                                            : "transparent"

            PlainLabel {
                id: name
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                text: row.modelData.displayName
                font.pixelSize: 13
                elide: Text.ElideRight
            }

            MouseArea {
                anchors.fill: parent
                onClicked: panel.viewModel.commit(row.index)
            }
        }
    }
}
