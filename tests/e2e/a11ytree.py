#!/usr/bin/env python3
# Prints what the accessibility tree of one program shows a screen reader, one JSON object a line:
# depth, role, name, the states that matter to a user, the key binding and the extents on the screen. The web
# page's own tree is left out: the test reads the page through its hooks.
#
#   a11ytree.py <pid>           the tree of the program's windows
#   a11ytree.py <pid> --menus   follows the focus as a screen reader does: prints "ready", then for
#                               every menu entry that gets the focus one line {"focused": name,
#                               "items": [the entries of its menu]}. Pop-up menus are no children
#                               of the program's tree, so a screen reader meets them this way too.
import json
import sys

import pyatspi

SKIPPED_ROLES = {"document web", "document frame"}
STATES = {
    "showing": pyatspi.STATE_SHOWING,
    "enabled": pyatspi.STATE_ENABLED,
    "focused": pyatspi.STATE_FOCUSED,
    "checked": pyatspi.STATE_CHECKED,
}


def describe(accessible, depth):
    states = accessible.getState()
    entry = {
        "depth": depth,
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "states": [name for name, state in STATES.items() if states.contains(state)],
    }
    try:
        action = accessible.queryAction()
        keys = [action.getKeyBinding(i) for i in range(action.nActions) if action.getKeyBinding(i)]
        if keys:
            entry["keys"] = keys[0]
    except NotImplementedError:
        pass
    try:
        x, y, w, h = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry.update({"x": x, "y": y, "w": w, "h": h})
    except NotImplementedError:
        pass
    return entry


def walk(accessible, depth):
    try:
        entry = describe(accessible, depth)
    except Exception:  # the widget went away while it was read
        return
    print(json.dumps(entry), flush=False)
    if entry["role"] in SKIPPED_ROLES or depth > 30:
        return
    for index in range(accessible.childCount):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1)


MENU_ROLES = {"menu item", "check menu item", "radio menu item", "menu"}


def follow_menus(pid):
    def on_focus(event):
        try:
            source = event.source
            if event.detail1 != 1 or source.get_process_id() != pid or source.getRoleName() not in MENU_ROLES:
                return
            menu = source.parent
            items = [describe(menu.getChildAtIndex(i), 1) for i in range(menu.childCount)]
            print(json.dumps({"focused": source.name or "", "items": items}), flush=True)
        except Exception as error:  # the menu closed while it was read
            print(json.dumps({"error": str(error)}), flush=True)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    pid = int(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "--menus":
        return follow_menus(pid)
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        walk(app, 0)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
