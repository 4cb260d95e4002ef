pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// Edits one rich-text document in an editor page. The embedding view sizes
// it; it has no size of its own. The page comes loaded from `pagePool` when
// there is one (and goes back to it with this view), else the view loads a
// page of its own.
Item {
    id: root

    // The document being edited: read when the page loads and whenever it
    // changes; written by the page's edits and by a submit.
    required property ADFDocumentBinding adfContent
    // Whether the page may be edited; followed while the view lives.
    required property bool isEditable
    // Shown in grey while the document is empty.
    property string placeholder: ""
    // The view opens to be typed in: the page takes the keyboard, with the
    // caret at the end, as soon as it can.
    property bool focusOnOpen: false
    // The user search behind mentions, or null: without one every mention
    // search answers an empty list.
    property AbstractUserService userService: null
    // The app's loaded editor pages, or null: read once, when the view is made.
    property EditorPagePool pagePool: null

    // The page's edit changed adfContent.
    signal contentChanged()
    // Ctrl+Return in the page; adfContent is up to date.
    signal submit()
    // The page's document could not be read; adfContent was left as it was.
    signal readFailed()

    // The page the view edits in (null only while the view is being made):
    // an EditorPage, named here only as an item, so that a window with an
    // editor view loads the web engine only once an editor opens.
    readonly property Item page: held.page
    readonly property TipTapCoordinator coordinator:
        held.page ? held.page.coordinator : null /* 6.4 qmllint: page is only an Item */ // qmllint disable type
    // The page has drawn adfContent's document since the view opened.
    readonly property bool documentShown: coordinator ? coordinator.documentShown : false
    // Set while the page's text could not be read (until the next good read).
    property bool readFailure: false

    QtObject {
        id: held
        property Item page: null
    }

    onAdfContentChanged: {
        if (root.coordinator)
            root.coordinator.content = root.adfContent;
    }
    onIsEditableChanged: {
        if (root.coordinator)
            root.coordinator.editable = root.isEditable;
    }
    onPlaceholderChanged: {
        if (root.coordinator)
            root.coordinator.placeholder = root.placeholder;
    }
    onUserServiceChanged: {
        if (root.coordinator)
            root.coordinator.userService = root.userService;
    }

    Connections {
        target: root.coordinator
        function onContentEdited() {
            root.readFailure = false;
            root.contentChanged();
        }
        function onSubmitted() {
            root.readFailure = false;
            root.submit();
        }
        function onReadFailed() {
            root.readFailure = true;
            root.readFailed();
        }
    }

    Component {
        id: mentionPanel
        MentionSuggestionView {}
    }

    Rectangle {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: failureText.implicitHeight + 8
        visible: root.readFailure
        color: Theme.surface
        border.color: Theme.danger

        PlainLabel {
            id: failureText
            anchors.fill: parent
            anchors.margins: 4
            wrapMode: Text.Wrap
            color: Theme.danger
            text: qsTr("The editor's text could not be read. Copy it somewhere safe before you close the editor.")
        }
    }

    // A page of the view's own, when no pool gives one; made from its file
    // like the pool's pages.
    function makeOwnPage(): Item {
        const page = Qt.createComponent("OwnEditorPage.qml").createObject(root, { placeholder: root.placeholder });
        page.anchors.fill = root; /* 6.4 qmllint: a made object is a QObject */ // qmllint disable type
        return page;
    }

    Component.onCompleted: {
        let page = root.pagePool ? root.pagePool.acquire(root) : null;
        if (!page)
            page = root.makeOwnPage();
        held.page = page;
        const coordinator = page.coordinator;
        coordinator.content = root.adfContent;
        coordinator.editable = root.isEditable;
        coordinator.userService = root.userService;
        coordinator.placeholder = root.placeholder;
        coordinator.attach();
        if (root.focusOnOpen)
            coordinator.focusEditor();
        mentionPanel.createObject(root, { parent: root, controller: coordinator.mentionPanel });
    }
}
