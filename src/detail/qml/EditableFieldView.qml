pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A field edited in place: its label over the read content, which a double
// click (not a single one) turns into the editor with Save and Cancel. While
// a save runs the editor is read-only and Save shows a spinner.
ColumnLayout {
    id: root
    required property string label
    required property bool isEditing
    required property bool isSaving
    // A draft of this field is kept from an earlier edit (it comes back
    // with the editor).
    property bool hasDraft: false
    // A save of this field awaits the site's reply.
    property bool isPending: false
    // What the site said when it refused this field's value, under the editor.
    property string problem: ""
    property Component readContent
    property Component editContent
    signal beginEditRequested()
    signal saveRequested()
    signal cancelRequested()

    // The control of `item`'s tree that the keyboard goes to: the first text
    // field, else the first control that takes Tab.
    function firstKeyboardControl(item: Item): Item {
        return root.firstControl(item, true) ?? root.firstControl(item, false);
    }
    function firstControl(item: Item, textOnly: bool): Item {
        if (!item || !item.visible || !item.enabled)
            return null;
        if (item.activeFocusOnTab && (!textOnly || "cursorPosition" in item))
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.firstControl(item.children[i], textOnly);
            if (found)
                return found;
        }
        return null;
    }

    spacing: isEditing ? 8 : 4

    RowLayout {
        spacing: 6
        Label {
            text: root.label
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        PendingNote {
            objectName: "pendingNote"
            visible: root.isPending
        }
        Label {
            objectName: "draftNote"
            visible: root.hasDraft && !root.isEditing
            text: qsTr("Unsaved changes")
            font.pixelSize: 11
            font.italic: true
            color: Theme.secondaryText
        }
    }
    // The read content takes Tab; Return, Space or F2 there edits as a
    // double click does.
    Item {
        id: readArea
        objectName: "readArea"
        visible: !root.isEditing
        Layout.fillWidth: true
        implicitHeight: readLoader.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Keys.onPressed: (event) => {
            event.accepted = event.modifiers === Qt.NoModifier
                && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                    || event.key === Qt.Key_Space || event.key === Qt.Key_F2)
            if (event.accepted)
                root.beginEditRequested()
        }
        Loader {
            id: readLoader
            width: parent.width
            active: !root.isEditing
            sourceComponent: root.readContent
        }
        TapHandler {
            objectName: "readTap"
            onDoubleTapped: root.beginEditRequested()
        }
        FocusRing { radius: Theme.smallRadius }
    }
    // When the editor closes with the keyboard in it (saved, cancelled),
    // the keyboard stays on the field rather than falling out of the panel.
    onIsEditingChanged: {
        if (!isEditing)
            Qt.callLater(root.keepKeyboardAfterEditing) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
    }
    function keepKeyboardAfterEditing() {
        if (root.isEditing || !readArea.visible)
            return
        // Still in the closed editor's buttons, or fallen back to a
        // container above the field.
        const focused = root.Window.activeFocusItem
        let lost = !focused
        for (let item = focused; item && !lost; item = item.parent)
            lost = item === root
        for (let item = root.parent; item && !lost; item = item.parent)
            lost = item === focused
        if (lost)
            readArea.forceActiveFocus(Qt.OtherFocusReason)
    }
    // Read-only while a save runs: what is typed then would be neither in
    // the save under way nor kept once it ends and closes the editor.
    Loader {
        objectName: "editContent"
        visible: root.isEditing
        active: root.isEditing
        enabled: !root.isSaving
        Layout.fillWidth: true
        sourceComponent: root.editContent
        // The editor opens to be typed in: its first control that takes
        // the keyboard gets it.
        onLoaded: {
            const control = root.firstKeyboardControl(item);
            if (control)
                control.forceActiveFocus(Qt.OtherFocusReason);
        }
    }
    PlainLabel {
        objectName: "fieldProblem"
        visible: root.isEditing && root.problem !== ""
        Layout.fillWidth: true
        text: root.problem
        color: Theme.danger
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    RowLayout {
        visible: root.isEditing
        spacing: 8
        Button {
            objectName: "saveButton"
            text: root.isSaving ? "" : qsTr("Save")
            highlighted: true
            enabled: !root.isSaving
            onClicked: root.saveRequested()
            // Return presses the focused button, as Space does.
            Keys.onReturnPressed: root.saveRequested()
            Keys.onEnterPressed: root.saveRequested()
            BusyIndicator {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: root.isSaving
                running: visible
            }
        }
        Button {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            enabled: !root.isSaving
            onClicked: root.cancelRequested()
            Keys.onReturnPressed: root.cancelRequested()
            Keys.onEnterPressed: root.cancelRequested()
        }
    }
}
