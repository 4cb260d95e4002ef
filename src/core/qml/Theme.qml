pragma Singleton
import QtQuick

// The app's colours, in a light and a dark set. Qt 6.4 has no colour-scheme
// hint, so the set follows the lightness of the system palette's window
// colour.
QtObject {
    id: theme

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: palette.window.hslLightness < 0.5

    readonly property color windowBackground: dark ? "#1e1f22" : "#f4f5f7"
    readonly property color sidebarBackground: dark ? "#232428" : "#ebecf0"
    readonly property color surface: dark ? "#2b2d31" : "#ffffff"
    readonly property color surfaceHover: dark ? "#34363c" : "#f0f2f5"
    readonly property color columnBackground: dark ? "#26272b" : "#eef0f3"
    // Behind editable and code text (white in the light look).
    readonly property color textBackground: dark ? "#1e1e1e" : "#ffffff"
    // Behind inline code: apart from the panel's and the comments' colours
    // in either look, its text as readable as on them.
    readonly property color codeBackground: dark ? "#40434b" : "#dadde3"
    readonly property color border: dark ? "#3c3f45" : "#d8dbe0"
    // The frame of a text field: it must stand out on the window's colour.
    readonly property color fieldBorder: dark ? "#666a73" : "#b3b9c2"
    readonly property color separator: dark ? "#35373c" : "#e1e4e8"
    readonly property color text: dark ? "#e6e7ea" : "#172b4d"
    readonly property color secondaryText: dark ? "#a3a6ad" : "#5e6c84"
    readonly property color tertiaryText: dark ? "#7d818a" : "#8993a4"
    readonly property color accent: dark ? "#579dff" : "#0c66e4"
    readonly property color accentText: "#ffffff"
    readonly property color selection: dark ? "#1c3a66" : "#e9f2ff"
    // Selected text: the system's highlight with its own text colour, clearly
    // visible on white and on the dark surfaces alike.
    readonly property color textSelection: palette.highlight
    readonly property color selectedText: palette.highlightedText
    readonly property color danger: dark ? "#f87168" : "#c9372c"
    readonly property color warning: dark ? "#fea362" : "#e56910"
    readonly property color success: dark ? "#4bce97" : "#1f845a"
    readonly property color shadow: dark ? "#80000000" : "#26091e42"

    // Status categories: "new", "indeterminate", "done".
    readonly property color statusNew: dark ? "#454f59" : "#dfe1e6"
    readonly property color statusNewText: dark ? "#dee4ea" : "#42526e"
    readonly property color statusInProgress: dark ? "#1c3a66" : "#deebff"
    readonly property color statusInProgressText: dark ? "#85b8ff" : "#0747a6"
    readonly property color statusDone: dark ? "#164b35" : "#e3fcef"
    readonly property color statusDoneText: dark ? "#7ee2b8" : "#006644"

    // The application's font, which text sizes are scaled from. Read from
    // the QtQuick Application singleton: 6.4's qmllint knows no font on
    // Qt.application.
    readonly property font font: Application.font

    readonly property int radius: 6
    readonly property int smallRadius: 4
    readonly property int spacing: 8
}
