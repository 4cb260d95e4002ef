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
    property font baseFont: Theme.font
    property color baseColor: Theme.text

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font: edit.baseFont
    color: edit.baseColor
    selectionColor: Theme.textSelection
    selectedTextColor: Theme.selectedText

    // A link that is not opened says why, where it was clicked.
    onLinkActivated: link => {
        const refusal = ADFLinkOpener.open(link)
        if (refusal === "")
            return
        if (!edit.linkRefusal)
            edit.linkRefusal = refusalTip.createObject(edit, { parent: edit })
        const tip = edit.linkRefusal
        tip.text = refusal
        tip.x = Math.max(0, Math.min(hover.point.position.x, edit.width - tip.width))
        tip.y = hover.point.position.y + 16
        tip.open()
    }

    HoverHandler {
        id: hover
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    // Made when a link is refused: most texts never need one, and a
    // document may hold thousands of texts.
    property var linkRefusal: null
    Component {
        id: refusalTip
        PlainToolTip {
            objectName: "linkRefusal"
            width: Math.min(implicitWidth, 360)
            timeout: 8000
        }
    }

    // A double click on the text, away from a link, is told to the document
    // view that shows it (its textDoubleClicked signal). The text's own
    // handler, because it sees the press before the text takes it: a handler
    // of an item further up is not asked once the text has accepted it. It
    // only watches: the text still selects and its links still open.
    TapHandler {
        onDoubleTapped: eventPoint => {
            if (edit.linkAt(eventPoint.position.x, eventPoint.position.y) !== "")
                return;
            for (let view = edit.parent; view; view = view.parent) {
                if (typeof view.textDoubleClicked === "function") {
                    view.textDoubleClicked();
                    return;
                }
            }
        }
    }

    ADFTextFiller {
        block: edit.block
        target: edit.textDocument
        font: edit.baseFont
        textColor: edit.baseColor
        linkColor: Theme.accent
        accentColor: Theme.accent
        codeBackground: Theme.codeBackground
    }
}
