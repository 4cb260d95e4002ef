import QtQuick
import Tavolin

// The site list as the content view shows it (made from this file's
// address).
SiteSelectionView {
    required property ContentView content

    authManager: content.authManager
}
