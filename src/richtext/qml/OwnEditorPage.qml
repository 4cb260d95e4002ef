import Tavolin

// An editor page in a profile of its own, for an editor view no pool gives a
// page to. The profile is the page's child, so it goes after the page.
EditorPage {
    profile: EditorProfile {}
}
