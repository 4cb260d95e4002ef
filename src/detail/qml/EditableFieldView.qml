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
        Label {
            objectName: "draftNote"
            visible: root.hasDraft && !root.isEditing
            text: qsTr("Unsaved changes")
            font.pixelSize: 11
            font.italic: true
            color: Theme.secondaryText
        }
    }
    Item {
        visible: !root.isEditing
        Layout.fillWidth: true
        implicitHeight: readLoader.implicitHeight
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
    RowLayout {
        visible: root.isEditing
        spacing: 8
        Button {
            objectName: "saveButton"
            text: root.isSaving ? "" : qsTr("Save")
            highlighted: true
            enabled: !root.isSaving
            onClicked: root.saveRequested()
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
        }
    }
}
