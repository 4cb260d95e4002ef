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
    // Whether block views are still being made: a long document is made a
    // slice at a time, between frames, so that the window answers input
    // and draws the top of the document meanwhile.
    readonly property bool filling: root.pendingViews > 0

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
        root.tasks = [];
        root.pendingViews = 0;
        fillTimer.stop();
        const old = [];
        for (let i = 0; i < blockStack.children.length; ++i)
            old.push(blockStack.children[i]);
        for (const view of old) {
            view.parent = null;
            view.destroy();
        }
        if (root.document === null)
            return;
        root.enqueue(blockStack, root.document.blocks, blockView);
        // The first views at once: a short document is whole when it is
        // first shown.
        root.fill(root.firstSlice);
    }

    // Views still to make: for each container, its blocks and the view
    // component, and how many of them are made. Views made while filling
    // queue their own children in front, so the document fills from the top
    // down, a table's cells before the blocks after it.
    property var tasks: []
    property int pendingViews: 0
    readonly property int firstSlice: 24
    readonly property int sliceMs: 8

    function enqueue(container: Item, blocks: list<ADFBlock>, view: Component) {
        const list = [];
        for (let i = 0; i < blocks.length; ++i)
            list.push(blocks[i]);
        if (list.length === 0)
            return;
        root.tasks.unshift({ container: container, blocks: list, view: view, next: 0 });
        root.pendingViews += list.length;
    }

    // Makes views for at least `atLeast` blocks, then goes on while the
    // slice's time lasts; the rest follows after the next frame.
    function fill(atLeast: int) {
        const start = Date.now();
        let made = 0;
        while (root.tasks.length > 0 && (made < atLeast || Date.now() - start < root.sliceMs)) {
            const task = root.tasks[0];
            const index = task.next;
            task.next = index + 1;
            if (task.next >= task.blocks.length)
                root.tasks.splice(root.tasks.indexOf(task), 1);
            root.pendingViews -= 1;
            task.view.createObject(task.container, { modelData: task.blocks[index], index: index });
            ++made;
        }
        if (root.tasks.length > 0)
            fillTimer.start();
    }

    // The next slice after the window has drawn this one (a shown window
    // draws what changed), or soon without a frame (a hidden window).
    Connections {
        target: root.Window.window
        enabled: root.filling
        function onFrameSwapped() {
            fillTimer.stop();
            root.fill(1);
        }
    }
    Timer {
        id: fillTimer
        interval: 50
        onTriggered: root.fill(1)
    }

    Component {
        id: blockView
        ADFBlockView {
            required property ADFBlock modelData
            required property int index
            block: modelData
            filler: root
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
