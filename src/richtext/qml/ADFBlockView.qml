// Not "pragma ComponentBehavior: Bound": a Loader in Qt 6.4 instantiates its
// component in a child context, which bound components refuse.
import QtQuick
import QtQuick.Controls
import Tavolin

// The view of one block of a document, chosen by its layout; containers
// stack their children's block views.
Item {
    id: root

    required property ADFBlock block
    // May be null: media nodes then draw nothing.
    required property ADFMediaContext mediaContext
    // The document view that makes child views a slice at a time (its
    // enqueue()); null: they are made at once.
    property var filler: null

    readonly property font bodyFont: Theme.font

    function scaledFont(scale: real, bold: bool): font {
        return Qt.font({
            family: root.bodyFont.family,
            pointSize: Math.max(1, root.bodyFont.pointSize * scale),
            bold: bold
        });
    }

    implicitWidth: layoutLoader.implicitWidth
    implicitHeight: layoutLoader.implicitHeight

    Loader {
        id: layoutLoader
        width: root.width
        height: root.height
        sourceComponent: root.layoutComponent()
    }

    function layoutComponent(): Component {
        switch (root.block.layout) {
        case ADFBlock.Paragraph:
        case ADFBlock.Heading:
        case ADFBlock.Text:
        case ADFBlock.Flattened:
            return textBlock;
        case ADFBlock.PlainText:
        case ADFBlock.Mention:
            return plainBlock;
        case ADFBlock.InlineCard:
            return inlineCard;
        case ADFBlock.CodeBlock:
            return codeBlock;
        case ADFBlock.BulletList:
        case ADFBlock.OrderedList:
            return list;
        case ADFBlock.ListItem:
        case ADFBlock.MediaGroup:
            return children;
        case ADFBlock.Blockquote:
            return quote;
        case ADFBlock.Media:
            return media;
        case ADFBlock.Table:
            return table;
        case ADFBlock.TableRow:
            return tableRow;
        case ADFBlock.TableHeader:
        case ADFBlock.TableCell:
            return tableCell;
        case ADFBlock.Panel:
            return panel;
        case ADFBlock.Unknown:
            return unknown;
        case ADFBlock.Rule:
            return rule;
        default:
            return null;
        }
    }

    // Child views are made with their container as parent, not by a Repeater:
    // a Repeater whose parent goes hands its delegates to a later deferred
    // deletion, so they would outlive the blocks they read. Blocks never
    // change, so the views are made once.
    function makeViews(container: Item, blocks: list<ADFBlock>, view: Component) {
        if (root.filler) {
            root.filler.enqueue(container, blocks, view);
            return;
        }
        for (let i = 0; i < blocks.length; ++i)
            view.createObject(container, { modelData: blocks[i], index: i });
    }

    // Whether every block is drawn as text alone (a table cell's usual
    // content): such cells hold their texts directly.
    function textOnly(blocks: list<ADFBlock>): bool {
        for (let i = 0; i < blocks.length; ++i) {
            switch (blocks[i].layout) {
            case ADFBlock.Paragraph:
            case ADFBlock.Heading:
            case ADFBlock.Text:
            case ADFBlock.Nothing:
                break;
            default:
                return false;
            }
        }
        return true;
    }

    // The child blocks, stacked.
    component ChildBlocks: Column {
        id: stack
        required property ADFBlock parentBlock
        required property ADFMediaContext context
        spacing: 4

        Component.onCompleted: root.makeViews(stack, stack.parentBlock.children, childView)

        Component {
            id: childView
            Loader {
                id: childLoader
                required property ADFBlock modelData
                required property int index
                width: stack.width
                // Loaded by URL: a view cannot name its own type.
                Component.onCompleted: childLoader.setSource(Qt.resolvedUrl("ADFBlockView.qml"), {
                    block: childLoader.modelData,
                    mediaContext: stack.context,
                    filler: root.filler
                })
            }
        }
    }

    Component {
        id: textBlock
        ADFTextView {
            block: root.block
        }
    }

    Component {
        id: plainBlock
        PlainLabel {
            objectName: "adfPlainBlock"
            text: root.block.caption
            wrapMode: Text.Wrap
            color: root.block.layout === ADFBlock.Mention ? Theme.accent : Theme.text
        }
    }

    Component {
        id: inlineCard
        Item {
            id: card
            // A card whose address never opens (javascript:, file:) is its text.
            readonly property bool isLink: ADFLinkOpener.isLink(root.block.caption)
            implicitHeight: cardRow.implicitHeight
            Row {
                id: cardRow
                spacing: 4
                width: parent.width
                SvgIcon {
                    visible: card.isLink
                    name: "link"
                    color: Theme.accent
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlainLabel {
                    text: root.block.caption
                    color: card.isLink ? Theme.accent : Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    width: Math.min(implicitWidth, cardRow.width - 16)
                }
            }
            TapHandler {
                enabled: card.isLink
                onTapped: {
                    const refusal = ADFLinkOpener.open(root.block.caption)
                    if (refusal === "")
                        return
                    cardRefusal.text = refusal
                    cardRefusal.y = cardRow.implicitHeight + 4
                    cardRefusal.open()
                }
            }
            HoverHandler {
                cursorShape: card.isLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
            PlainToolTip {
                id: cardRefusal
                objectName: "linkRefusal"
                width: Math.min(implicitWidth, 360)
                timeout: 8000
            }
        }
    }

    Component {
        id: codeBlock
        Column {
            spacing: 4
            PlainLabel {
                visible: root.block.caption !== ""
                text: root.block.caption
                font: root.scaledFont(0.77, false)
                color: Theme.secondaryText
            }
            Rectangle {
                objectName: "adfCodeBox"
                width: parent.width
                implicitHeight: code.implicitHeight + 24
                radius: 6
                color: Qt.rgba(Theme.textBackground.r, Theme.textBackground.g, Theme.textBackground.b, 0.5)
                ADFTextView {
                    id: code
                    block: root.block
                    x: 12
                    y: 12
                    width: parent.width - 24
                }
            }
        }
    }

    Component {
        id: list
        Column {
            id: listColumn
            spacing: 4
            leftPadding: 8
            readonly property bool ordered: root.block.layout === ADFBlock.OrderedList
            Component.onCompleted: root.makeViews(listColumn, root.block.children, listEntry)
            Component {
                id: listEntry
                Row {
                    id: item
                    required property ADFBlock modelData
                    required property int index
                    spacing: 8
                    width: listColumn.width - listColumn.leftPadding
                    PlainLabel {
                        id: marker
                        objectName: "adfListMarker"
                        text: listColumn.ordered ? qsTr("%1.").arg(root.block.listStart + item.index) : "•"
                        color: Theme.secondaryText
                    }
                    Loader {
                        id: itemLoader
                        width: item.width - marker.width - item.spacing
                        Component.onCompleted: itemLoader.setSource(Qt.resolvedUrl("ADFBlockView.qml"), {
                            block: item.modelData,
                            mediaContext: root.mediaContext,
                            filler: root.filler
                        })
                    }
                }
            }
        }
    }

    Component {
        id: children
        ChildBlocks {
            parentBlock: root.block
            context: root.mediaContext
            spacing: root.block.layout === ADFBlock.MediaGroup ? 8 : 4
        }
    }

    Component {
        id: quote
        Item {
            implicitHeight: quoteChildren.implicitHeight + 8
            Rectangle {
                x: 0
                y: 4
                width: 3
                height: quoteChildren.implicitHeight
                color: Theme.accent
                opacity: 0.5
            }
            ChildBlocks {
                id: quoteChildren
                parentBlock: root.block
                context: root.mediaContext
                x: 15
                y: 4
                width: parent.width - 15
            }
        }
    }

    Component {
        id: media
        ADFMediaView {
            block: root.block
            mediaContext: root.mediaContext
        }
    }

    Component {
        id: table
        Rectangle {
            objectName: "adfTable"
            implicitHeight: grid.implicitHeight
            radius: Theme.radius
            color: Theme.surface
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
            clip: true
            // The cells on the table's grid: a cell spans its columns' widths
            // and its rows' heights, as colspan and rowspan say.
            Item {
                id: grid
                width: parent.width
                readonly property int columns: Math.max(1, root.block.tableColumns)
                readonly property real columnWidth: grid.width / grid.columns
                // The top of each row, then the bottom of the last: laid out
                // once for all the cells whose height changed since (a
                // binding over every cell would run again for each cell
                // made and each text laid out).
                property var rowTops: []
                property bool layoutAsked: false
                implicitHeight: grid.rowTops.length > 0 ? grid.rowTops[grid.rowTops.length - 1] : 0

                function askLayout() {
                    if (grid.layoutAsked)
                        return;
                    grid.layoutAsked = true;
                    Qt.callLater(grid.layOut); /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
                }

                // Each row as tall as its tallest one-row cell; a cell over
                // several rows that needs more lengthens its last row.
                function layOut() {
                    grid.layoutAsked = false;
                    const rows = root.block.tableRows;
                    const heights = [];
                    for (let r = 0; r < rows; ++r)
                        heights.push(0);
                    const cells = grid.children;
                    for (let i = 0; i < cells.length; ++i) {
                        const area = cells[i].area;
                        if (area !== undefined && area.height === 1)
                            heights[area.y] = Math.max(heights[area.y], cells[i].implicitHeight);
                    }
                    for (let i = 0; i < cells.length; ++i) {
                        const area = cells[i].area;
                        if (area === undefined || area.height === 1)
                            continue;
                        let spanned = 0;
                        for (let r = area.y; r < area.y + area.height; ++r)
                            spanned += heights[r];
                        const last = area.y + area.height - 1;
                        heights[last] += Math.max(0, cells[i].implicitHeight - spanned);
                    }
                    const tops = [0];
                    for (let r = 0; r < rows; ++r)
                        tops.push(tops[r] + heights[r]);
                    let same = tops.length === grid.rowTops.length;
                    for (let r = 0; same && r < tops.length; ++r)
                        same = tops[r] === grid.rowTops[r];
                    if (!same)
                        grid.rowTops = tops;
                }
                function rowTop(row: int): real {
                    return row < grid.rowTops.length ? grid.rowTops[row] : 0;
                }

                Component.onCompleted: root.makeViews(grid, root.block.tableCells, gridCell)
                Component {
                    id: gridCell
                    Rectangle {
                        id: cell
                        required property ADFBlock modelData
                        required property int index
                        readonly property rect area: cell.modelData.gridArea /* 6.4 qmllint: a QRect is no rect */ // qmllint disable type
                        x: cell.area.x * grid.columnWidth
                        y: grid.rowTop(cell.area.y)
                        width: cell.area.width * grid.columnWidth
                        height: Math.max(0, grid.rowTop(cell.area.y + cell.area.height) - cell.y)
                        implicitHeight: cellContent.implicitHeight + 16
                        color: cell.modelData.layout === ADFBlock.TableHeader ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
                        onImplicitHeightChanged: grid.askLayout()
                        Column {
                            id: cellContent
                            x: 8
                            y: 8
                            width: cell.width - 16 - (gridDivider.visible ? 1 : 0)
                            spacing: 4
                        }
                        Component.onCompleted: {
                            const blocks = cell.modelData.children;
                            root.makeViews(cellContent, blocks, root.textOnly(blocks) ? cellText : cellBlock);
                            grid.askLayout();
                        }
                        Rectangle {
                            id: gridDivider
                            objectName: "adfCellDivider"
                            visible: cell.area.x + cell.area.width < grid.columns
                            x: cell.width - 1
                            width: 1
                            height: cell.height
                            color: Theme.separator
                        }
                    }
                }
                // A cell's paragraph or heading, without a block view around it.
                Component {
                    id: cellText
                    ADFTextView {
                        required property ADFBlock modelData
                        required property int index
                        block: modelData
                        visible: modelData.layout !== ADFBlock.Nothing
                        width: parent ? parent.width : 0
                    }
                }
                // Any other block of a cell (a list, code, a picture).
                Component {
                    id: cellBlock
                    Loader {
                        id: cellBlockLoader
                        required property ADFBlock modelData
                        required property int index
                        width: parent ? parent.width : 0
                        Component.onCompleted: cellBlockLoader.setSource(Qt.resolvedUrl("ADFBlockView.qml"), {
                            block: cellBlockLoader.modelData,
                            mediaContext: root.mediaContext,
                            filler: root.filler
                        })
                    }
                }
            }
        }
    }

    Component {
        id: tableRow
        Row {
            id: cells
            readonly property int count: Math.max(1, root.block.childCount)
            // Every cell as tall as the tallest.
            readonly property real tallest: {
                let height = 0;
                for (let i = 0; i < cells.children.length; ++i)
                    height = Math.max(height, cells.children[i].implicitHeight);
                return height;
            }
            Component.onCompleted: root.makeViews(cells, root.block.children, cellView)
            Component {
                id: cellView
                Item {
                    id: cell
                    required property ADFBlock modelData
                    required property int index
                    width: cells.width / cells.count
                    implicitHeight: cellLoader.implicitHeight
                    height: cells.tallest
                    Loader {
                        id: cellLoader
                        width: cell.width - (divider.visible ? 1 : 0)
                        height: cell.height
                        Component.onCompleted: cellLoader.setSource(Qt.resolvedUrl("ADFBlockView.qml"), {
                            block: cell.modelData,
                            mediaContext: root.mediaContext,
                            filler: root.filler
                        })
                    }
                    Rectangle {
                        id: divider
                        objectName: "adfCellDivider"
                        visible: cell.index < cells.count - 1
                        x: cell.width - 1
                        width: 1
                        height: cell.height
                        color: Theme.separator
                    }
                }
            }
        }
    }

    Component {
        id: tableCell
        Rectangle {
            readonly property bool header: root.block.layout === ADFBlock.TableHeader
            implicitHeight: cellChildren.implicitHeight + 16
            color: header ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
            ChildBlocks {
                id: cellChildren
                parentBlock: root.block
                context: root.mediaContext
                x: 8
                y: 8
                width: parent.width - 16
            }
        }
    }

    Component {
        id: panel
        Rectangle {
            implicitHeight: Math.max(panelChildren.implicitHeight, 16) + 24
            radius: Theme.radius
            color: Qt.rgba(root.block.panelColor.r, root.block.panelColor.g, root.block.panelColor.b, 0.1)
            SvgIcon {
                objectName: "adfPanelIcon"
                name: root.block.panelIcon
                color: root.block.panelColor
                x: 12
                y: 12
                width: 16
                height: 16
            }
            ChildBlocks {
                id: panelChildren
                parentBlock: root.block
                context: root.mediaContext
                x: 36
                y: 12
                width: parent.width - 48
            }
        }
    }

    Component {
        id: unknown
        Column {
            spacing: 4
            PlainLabel {
                objectName: "adfUnknownCaption"
                text: root.block.caption
                font: root.scaledFont(0.77, false)
                color: Theme.secondaryText
            }
            ChildBlocks {
                parentBlock: root.block
                context: root.mediaContext
                width: parent.width
            }
        }
    }

    Component {
        id: rule
        Item {
            implicitHeight: 17
            Rectangle {
                y: 8
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }
    }
}
