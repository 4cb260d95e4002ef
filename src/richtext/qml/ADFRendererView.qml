pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// A read-only native view of a rich-text document (a description or a
// comment body): its blocks stacked 8 apart, or "No description" when there
// is no document or it has no content. Media nodes draw attachment tiles
// through `mediaContext`; without one they draw nothing.
Item {
    id: root
    objectName: "adfRendererView"

    // May be null: "No description".
    required property ADFRenderDocument document
    // May be null: media nodes draw nothing.
    required property ADFMediaContext mediaContext

    readonly property bool showsPlaceholder: root.document === null || root.document.empty

    implicitWidth: 400
    implicitHeight: root.showsPlaceholder ? placeholder.implicitHeight : blocks.implicitHeight

    PlainLabel {
        id: placeholder
        objectName: "adfNoDescription"
        visible: root.showsPlaceholder
        text: qsTr("No description")
        font.italic: true
        color: Theme.tertiaryText
    }

    Column {
        id: blocks
        visible: !root.showsPlaceholder
        width: root.width
        spacing: 8

        Repeater {
            model: root.document !== null ? root.document.blocks : []
            delegate: ADFBlockView {
                required property ADFBlock modelData
                block: modelData
                mediaContext: root.mediaContext
                width: blocks.width
            }
        }

        PlainLabel {
            objectName: "adfTruncated"
            visible: root.document !== null && root.document.truncated
            text: "…"
            color: Theme.secondaryText
        }
    }
}
