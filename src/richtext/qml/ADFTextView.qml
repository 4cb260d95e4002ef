import QtQuick
import Tavolin

// One selectable, read-only run of formatted document text (a paragraph, a
// heading, a text node or code). The text is written into the edit's
// document by ADFTextFiller, never parsed from markup; links open only when
// ADFLinkOpener accepts them.
TextEdit {
    id: edit
    objectName: "adfText"

    required property ADFBlock block
    property font baseFont: Qt.application.font
    property color baseColor: Theme.text

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font: edit.baseFont
    color: edit.baseColor
    selectionColor: Theme.selection
    selectedTextColor: Theme.text

    onLinkActivated: link => ADFLinkOpener.open(link)

    HoverHandler {
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    ADFTextFiller {
        block: edit.block
        target: edit.textDocument
        font: edit.baseFont
        textColor: edit.baseColor
        linkColor: Theme.accent
        accentColor: Theme.accent
        codeBackground: Theme.columnBackground
    }
}
