pragma Singleton
import QtQuick
import Tavolin

// The named colours of the detail panel's badges and file symbols.
QtObject {
    function color(name: string): color {
        switch (name) {
        case "blue": return Theme.dark ? "#579dff" : "#0c66e4"
        case "green": return Theme.dark ? "#4bce97" : "#1f845a"
        case "pink": return Theme.dark ? "#f797d2" : "#cd519d"
        case "purple": return Theme.dark ? "#b8acf6" : "#6e5dc6"
        case "orange": return Theme.dark ? "#fea362" : "#e56910"
        case "red": return Theme.dark ? "#f87168" : "#c9372c"
        case "gray": return Theme.dark ? "#9fadbc" : "#626f86"
        default: return Theme.secondaryText
        }
    }
}
