"""The layers of src/, lowest first, shared by the checks that hold them.

core; model; api; auth and services; richtext; the feature slices board,
detail, create and settings; main; app; tooling (its own library, on top of
the app's). A file may use what its own folder and any lower layer define,
never what a higher one or a sibling slice of the same layer defines.
"""

RANK = {
    "core": 0, "model": 1, "api": 2, "auth": 3, "services": 3, "richtext": 4,
    "board": 5, "detail": 5, "create": 5, "settings": 5, "main": 6, "app": 7,
    "tooling": 8,
}


def may_use(own, target):
    """Whether a file in folder `own` may use what folder `target` defines."""
    return target == own or RANK[target] < RANK[own]
