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

    // A double click on the document's text, away from its links.
    signal textDoubleClicked()

    readonly property bool showsPlaceholder: root.document === null || root.document.empty

    implicitWidth: 400
    implicitHeight: root.showsPlaceholder ? placeholder.implicitHeight : blocks.implicitHeight

    // A new document (or another build of it): the old views go first, then
    // the document lets go of their blocks.
    onDocumentChanged: root.rebuild()
    Connections {
        target: root.document
        function onDocumentChanged() { root.rebuild(); }
    }
    Component.onCompleted: root.rebuild()

    function rebuild() {
        const old = [];
        for (let i = 0; i < blockStack.children.length; ++i)
            old.push(blockStack.children[i]);
        for (const view of old) {
            view.parent = null;
            view.destroy();
        }
        if (root.document === null)
            return;
        const top = root.document.blocks;
        for (let i = 0; i < top.length; ++i)
            blockView.createObject(blockStack, { block: top[i] });
    }

    Component {
        id: blockView
        ADFBlockView {
            mediaContext: root.mediaContext
            width: blockStack.width
        }
    }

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

        // The block views, made here rather than by a Repeater: a Repeater
        // whose parent goes hands its delegates to a later deferred deletion,
        // so they would outlive the blocks they read. Views made with a
        // parent go with it.
        Column {
            id: blockStack
            width: blocks.width
            spacing: 8
        }

        PlainLabel {
            objectName: "adfTruncated"
            visible: root.document !== null && root.document.truncated
            text: "…"
            color: Theme.secondaryText
        }
    }
}
