#!/usr/bin/env python3
"""Writes the sandbox's seed data into tools/sandbox/data/.

The output is committed; CI never runs this script. Run it again after changing
it:  python3 tools/sandbox/seed/generate_seed.py

The seed is stored in a normalised form (issues refer to statuses, users,
versions and so on by id); the sandbox renders full Jira Cloud replies from it.
"""

import json
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))
FILES = os.path.join(DATA, "files")

rng = random.Random(20261212)

# --------------------------------------------------------------------------- small binary files


def png(width, height, pixel):
    """A truecolour PNG; pixel(x, y) gives (r, g, b)."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def hex_rgb(colour):
    colour = colour.lstrip("#")
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def avatar_png(colour):
    fg = hex_rgb(colour)

    def pixel(x, y):
        dx, dy = x - 23.5, y - 23.5
        return fg if dx * dx + dy * dy <= 23 * 23 else (255, 255, 255)

    return png(48, 48, pixel)


def gradient_png(width, height, a, b):
    ca, cb = hex_rgb(a), hex_rgb(b)

    def pixel(x, y):
        t = (x + y) / float(width + height - 2)
        return tuple(int(ca[i] + (cb[i] - ca[i]) * t) for i in range(3))

    return png(width, height, pixel)


def write_clip_webm(path):
    """A 4-second 480x270 VP8 clip of a white ball sweeping over blue, made by
    the system's GStreamer (videotestsrc, vp8enc, webmmux). Made only when
    missing: the encoder's output differs from run to run."""
    import ctypes
    import ctypes.util

    if os.path.exists(path):
        return
    library = ctypes.util.find_library("gstreamer-1.0")
    if not library:
        raise SystemExit("GStreamer is needed to make %s" % path)
    gst = ctypes.CDLL(library)
    gst.gst_init(None, None)
    gst.gst_parse_launch.restype = ctypes.c_void_p
    gst.gst_parse_launch.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    gst.gst_element_set_state.argtypes = [ctypes.c_void_p, ctypes.c_int]
    gst.gst_element_get_bus.restype = ctypes.c_void_p
    gst.gst_element_get_bus.argtypes = [ctypes.c_void_p]
    gst.gst_bus_timed_pop_filtered.restype = ctypes.c_void_p
    gst.gst_bus_timed_pop_filtered.argtypes = [ctypes.c_void_p, ctypes.c_uint64, ctypes.c_int]
    pipeline = gst.gst_parse_launch(
        ("videotestsrc num-buffers=40 pattern=ball motion=sweep background-color=0xff0052cc "
         "foreground-color=0xffffffff ! video/x-raw,width=480,height=270,framerate=10/1 "
         "! vp8enc deadline=1 target-bitrate=64000 ! webmmux ! filesink location=%s" % path).encode(), None)
    playing, null, eos, error = 4, 1, 1, 2
    gst.gst_element_set_state(pipeline, playing)
    gst.gst_bus_timed_pop_filtered(gst.gst_element_get_bus(pipeline), 60 * 10**9, eos | error)
    gst.gst_element_set_state(pipeline, null)


def tiny_pdf(title):
    text = "BT /F1 18 Tf 40 100 Td (%s) Tj ET" % title
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 160] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += "%010d 00000 n \n" % offset
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


def icon_svg(colour, shape):
    if shape == "up":
        body = '<path d="M3 11l5-6 5 6" fill="none" stroke="%s" stroke-width="2"/>' % colour
    elif shape == "down":
        body = '<path d="M3 5l5 6 5-6" fill="none" stroke="%s" stroke-width="2"/>' % colour
    elif shape == "bar":
        body = '<rect x="3" y="7" width="10" height="2" fill="%s"/>' % colour
    else:
        body = '<rect x="1" y="1" width="14" height="14" rx="2" fill="%s"/>' % colour
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">%s</svg>\n'
            % body).encode()


# --------------------------------------------------------------------------- site records

STATUS_CATEGORIES = [
    {"id": 1, "key": "undefined", "colorName": "medium-gray", "name": "No Category"},
    {"id": 2, "key": "new", "colorName": "blue-gray", "name": "To Do"},
    {"id": 4, "key": "indeterminate", "colorName": "yellow", "name": "In Progress"},
    {"id": 3, "key": "done", "colorName": "green", "name": "Done"},
]

STATUSES = [
    {"id": "10000", "name": "To Do", "description": "Work that has not been started.", "categoryId": 2},
    {"id": "10001", "name": "In Progress", "description": "This issue is being actively worked on.", "categoryId": 4},
    {"id": "10002", "name": "In Review", "description": "Waiting for a review.", "categoryId": 4},
    {"id": "10003", "name": "Done", "description": "", "categoryId": 3},
    {"id": "10004", "name": "Backlog", "description": "", "categoryId": 2},
    {"id": "10005", "name": "Selected for Development", "description": "", "categoryId": 2},
    {"id": "10006", "name": "Blocked", "description": "Waiting on something outside the team.", "categoryId": 4},
]

RESOLUTIONS = [
    {"id": "10000", "name": "Done", "description": "Work has been completed on this issue."},
    {"id": "10001", "name": "Won't Do", "description": "This issue won't be actioned."},
    {"id": "10002", "name": "Duplicate", "description": "The problem is a duplicate of an existing issue."},
]

PRIORITIES = [
    {"id": "1", "name": "Highest", "statusColor": "#d04437", "description": "This problem will block progress.", "icon": "highest"},
    {"id": "2", "name": "High", "statusColor": "#f15C75", "description": "Serious problem that could block progress.", "icon": "high"},
    {"id": "3", "name": "Medium", "statusColor": "#f79232", "description": "Has the potential to affect progress.", "icon": "medium", "isDefault": True},
    {"id": "4", "name": "Low", "statusColor": "#707070", "description": "Minor problem or easily worked around.", "icon": "low"},
    {"id": "5", "name": "Lowest", "statusColor": "#999999", "description": "Trivial problem with little or no impact on progress.", "icon": "lowest"},
]

ISSUE_TYPES = [
    {"id": "10000", "name": "Epic", "description": "A big user story that needs to be broken down.", "subtask": False, "hierarchyLevel": 1, "avatarId": 10307, "colour": "#904ee2"},
    {"id": "10001", "name": "Story", "description": "Functionality or a feature expressed as a user goal.", "subtask": False, "hierarchyLevel": 0, "avatarId": 10315, "colour": "#63ba3c"},
    {"id": "10002", "name": "Task", "description": "A small, distinct piece of work.", "subtask": False, "hierarchyLevel": 0, "avatarId": 10318, "colour": "#4bade8"},
    {"id": "10003", "name": "Bug", "description": "A problem or error.", "subtask": False, "hierarchyLevel": 0, "avatarId": 10303, "colour": "#e5493a"},
    {"id": "10004", "name": "Subtask", "description": "A small piece of work that's part of a larger task.", "subtask": True, "hierarchyLevel": -1, "avatarId": 10316, "colour": "#4bade8"},
]

USERS = [
    {"accountId": "712020:5f1c9a2e-8b3d-4c7a-9e61-0d2b7f4a1c01", "displayName": "Sandbox Admin", "emailAddress": "admin@tavolin-sandbox.test", "timeZone": "Europe/Berlin", "colour": "#0052cc"},
    {"accountId": "5b10a2844c20165700ede21g", "displayName": "Mira Okafor", "emailAddress": "mira.okafor@tavolin-sandbox.test", "timeZone": "Europe/London", "colour": "#00875a"},
    {"accountId": "5b10ac8d82e05b22cc7d4ef5", "displayName": "Jonas Lindqvist", "emailAddress": "jonas.lindqvist@tavolin-sandbox.test", "timeZone": "Europe/Stockholm", "colour": "#ff5630"},
    {"accountId": "557058:f58131cb-b67d-43c7-b30d-6b58d40bd077", "displayName": "Priya Raman", "emailAddress": "priya.raman@tavolin-sandbox.test", "timeZone": "Asia/Kolkata", "colour": "#6554c0"},
    {"accountId": "63a1f2c4e8b9d7001f3c5a10", "displayName": "Tomás Álvarez", "emailAddress": "", "timeZone": "America/Mexico_City", "colour": "#ffab00"},
    {"accountId": "60e5b8a1c3d4f20069a7b3c2", "displayName": "Ada Brightwater", "emailAddress": "ada.brightwater@tavolin-sandbox.test", "timeZone": "Australia/Sydney", "colour": "#00b8d9"},
    {"accountId": "5d53f3cbc6b9320d9ea5bdc2", "displayName": "Former Contractor", "emailAddress": "", "timeZone": "UTC", "colour": "#97a0af", "active": False},
    {"accountId": "557058:automation-0000-0000-0000-000000000001", "displayName": "Automation for Jira", "emailAddress": "", "timeZone": "UTC", "colour": "#253858", "accountType": "app"},
]
HUMANS = [u["accountId"] for u in USERS[:6]]

# Field options of the select-type custom fields.
TEAM_OPTIONS = [{"id": "10020", "value": "Platform"}, {"id": "10021", "value": "Mobile"}, {"id": "10022", "value": "Web"}, {"id": "10023", "value": "Data"}]
SEVERITY_OPTIONS = [{"id": "10030", "value": "S1 - Critical"}, {"id": "10031", "value": "S2 - Major"}, {"id": "10032", "value": "S3 - Minor"}, {"id": "10033", "value": "S4 - Cosmetic"}]
PLATFORM_OPTIONS = [{"id": "10040", "value": "macOS"}, {"id": "10041", "value": "Linux"}, {"id": "10042", "value": "Windows"}]
FLAGGED_OPTIONS = [{"id": "10019", "value": "Impediment"}]


def system_field(fid, name, schema, clause=None, orderable=True, navigable=True, searchable=True):
    return {"id": fid, "key": fid, "name": name, "custom": False, "orderable": orderable, "navigable": navigable,
            "searchable": searchable, "clauseNames": clause if clause is not None else [fid], "schema": schema}


def custom_field(number, name, schema_type, custom, items=None, options=None, clause_name=None):
    fid = "customfield_%d" % number
    schema = {"type": schema_type, "custom": custom, "customId": number}
    if items:
        schema["items"] = items
    field = {"id": fid, "key": fid, "name": name, "untranslatedName": name, "custom": True, "orderable": True,
             "navigable": True, "searchable": True,
             "clauseNames": ["cf[%d]" % number, clause_name or name, "%s[%s]" % (name, schema_type.capitalize())],
             "schema": schema}
    if options is not None:
        field["sandboxOptions"] = options
    return field


FIELDS = [
    system_field("summary", "Summary", {"type": "string", "system": "summary"}),
    system_field("description", "Description", {"type": "string", "system": "description"}),
    system_field("status", "Status", {"type": "status", "system": "status"}, orderable=False),
    system_field("issuetype", "Issue Type", {"type": "issuetype", "system": "issuetype"}, ["issuetype", "type"]),
    system_field("priority", "Priority", {"type": "priority", "system": "priority"}),
    system_field("assignee", "Assignee", {"type": "user", "system": "assignee"}),
    system_field("reporter", "Reporter", {"type": "user", "system": "reporter"}),
    system_field("creator", "Creator", {"type": "user", "system": "creator"}, orderable=False),
    system_field("project", "Project", {"type": "project", "system": "project"}),
    system_field("created", "Created", {"type": "datetime", "system": "created"}, ["created", "createdDate"], orderable=False),
    system_field("updated", "Updated", {"type": "datetime", "system": "updated"}, ["updated", "updatedDate"], orderable=False),
    system_field("duedate", "Due date", {"type": "date", "system": "duedate"}, ["due", "duedate"]),
    system_field("resolutiondate", "Resolved", {"type": "datetime", "system": "resolutiondate"}, ["resolutiondate", "resolved"], orderable=False),
    system_field("resolution", "Resolution", {"type": "resolution", "system": "resolution"}),
    system_field("labels", "Labels", {"type": "array", "items": "string", "system": "labels"}),
    system_field("fixVersions", "Fix versions", {"type": "array", "items": "version", "system": "fixVersions"}, ["fixVersion"]),
    system_field("versions", "Affects versions", {"type": "array", "items": "version", "system": "versions"}, ["affectedVersion"]),
    system_field("components", "Components", {"type": "array", "items": "component", "system": "components"}, ["component"]),
    system_field("attachment", "Attachment", {"type": "array", "items": "attachment", "system": "attachment"}, ["attachments"]),
    system_field("comment", "Comment", {"type": "comments-page", "system": "comment"}),
    system_field("subtasks", "Sub-tasks", {"type": "array", "items": "issuelinks", "system": "subtasks"}, ["subtasks"], orderable=False),
    system_field("parent", "Parent", {"type": "issuelink", "system": "parent"}, ["parent"]),
    system_field("issuelinks", "Linked Issues", {"type": "array", "items": "issuelinks", "system": "issuelinks"}, []),
    system_field("watches", "Watchers", {"type": "watches", "system": "watches"}, ["watchers"], orderable=False),
    system_field("votes", "Votes", {"type": "votes", "system": "votes"}, ["votes"], orderable=False),
    system_field("worklog", "Log Work", {"type": "array", "items": "worklog", "system": "worklog"}, [], navigable=False),
    system_field("timetracking", "Time tracking", {"type": "timetracking", "system": "timetracking"}, [], navigable=True),
    system_field("environment", "Environment", {"type": "string", "system": "environment"}),
    system_field("statuscategorychangedate", "Status Category Changed", {"type": "datetime", "system": "statuscategorychangedate"}, ["statusCategoryChangedDate"], orderable=False),
    system_field("lastViewed", "Last Viewed", {"type": "datetime", "system": "lastViewed"}, ["lastViewed"], orderable=False),
    system_field("issuekey", "Key", None, ["id", "issue", "issuekey", "key"], orderable=False),
    custom_field(10014, "Epic Link", "any", "com.pyxis.greenhopper.jira:gh-epic-link"),
    custom_field(10015, "Start date", "date", "com.atlassian.jira.plugin.system.customfieldtypes:datepicker"),
    custom_field(10016, "Story point estimate", "number", "com.pyxis.greenhopper.jira:jsw-story-points"),
    custom_field(10019, "Rank", "any", "com.pyxis.greenhopper.jira:gh-lexo-rank"),
    custom_field(10020, "Sprint", "array", "com.pyxis.greenhopper.jira:gh-sprint", items="json"),
    custom_field(10021, "Flagged", "array", "com.atlassian.jira.plugin.system.customfieldtypes:multicheckboxes", items="option", options=FLAGGED_OPTIONS),
    custom_field(10030, "Team", "option", "com.atlassian.jira.plugin.system.customfieldtypes:select", options=TEAM_OPTIONS),
    custom_field(10031, "Severity", "option", "com.atlassian.jira.plugin.system.customfieldtypes:select", options=SEVERITY_OPTIONS),
    custom_field(10032, "Reviewers", "array", "com.atlassian.jira.plugin.system.customfieldtypes:multiuserpicker", items="user"),
    custom_field(10033, "Platforms", "array", "com.atlassian.jira.plugin.system.customfieldtypes:multicheckboxes", items="option", options=PLATFORM_OPTIONS),
    custom_field(10034, "Original estimate (hours)", "number", "com.atlassian.jira.plugin.system.customfieldtypes:float"),
    custom_field(10035, "Release notes", "string", "com.atlassian.jira.plugin.system.customfieldtypes:textarea"),
    custom_field(10036, "Go-live", "datetime", "com.atlassian.jira.plugin.system.customfieldtypes:datetime"),
    custom_field(10037, "Customer reference", "string", "com.atlassian.jira.plugin.system.customfieldtypes:textfield"),
    custom_field(10038, "Design link", "string", "com.atlassian.jira.plugin.system.customfieldtypes:url"),
    custom_field(10039, "Product owner", "user", "com.atlassian.jira.plugin.system.customfieldtypes:userpicker"),
]

# Fields on the create screen of every issue type, in screen order; required ones marked.
COMMON_CREATE = ["project", "issuetype", "summary", "description", "reporter", "assignee", "priority", "labels",
                 "fixVersions", "components", "duedate", "customfield_10016", "customfield_10030", "customfield_10032",
                 "customfield_10037", "customfield_10038", "customfield_10036"]
CREATE_SCREENS = {
    "10000": {"fields": ["project", "issuetype", "summary", "description", "reporter", "assignee", "priority", "labels",
                         "fixVersions", "customfield_10015", "duedate", "customfield_10030", "customfield_10039",
                         "customfield_10035"],
              "required": ["project", "issuetype", "summary", "reporter"]},
    "10001": {"fields": COMMON_CREATE + ["parent", "customfield_10020", "customfield_10033"],
              "required": ["project", "issuetype", "summary", "reporter"]},
    "10002": {"fields": COMMON_CREATE + ["parent", "customfield_10020", "customfield_10034"],
              "required": ["project", "issuetype", "summary", "reporter"]},
    "10003": {"fields": COMMON_CREATE + ["parent", "customfield_10020", "customfield_10031", "customfield_10033",
                                         "versions", "environment"],
              "required": ["project", "issuetype", "summary", "reporter", "priority", "customfield_10031"]},
    "10004": {"fields": ["project", "issuetype", "parent", "summary", "description", "reporter", "assignee",
                         "priority", "labels", "duedate", "customfield_10016"],
              "required": ["project", "issuetype", "parent", "summary", "reporter"]},
}

PROJECTS = [
    {
        "id": "10000", "key": "HBR", "name": "Harbor", "description": "The Harbor desktop client: sync engine, editor and release train.",
        "lead": HUMANS[1], "colour": "#0065ff", "style": "classic", "simplified": False,
        "issueTypes": ["10000", "10001", "10002", "10003", "10004"],
        "statuses": ["10004", "10005", "10001", "10006", "10002", "10003"],
        # Simplified workflow: every status can be reached from every other one.
        "workflow": "global",
        "components": [
            {"id": "10100", "name": "Sync engine", "description": "Background sync and conflict handling.", "lead": HUMANS[2]},
            {"id": "10101", "name": "Editor", "description": "Rich-text editing.", "lead": HUMANS[3]},
            {"id": "10102", "name": "Packaging", "description": "Installers and update feeds."},
        ],
        "versions": [
            {"id": "10200", "name": "0.9", "description": "Closed beta", "archived": True, "released": True, "startDate": "2026-06-01", "releaseDate": "2026-07-15"},
            {"id": "10201", "name": "1.0", "description": "First public release", "archived": False, "released": True, "startDate": "2026-07-16", "releaseDate": "2026-09-30"},
            {"id": "10202", "name": "1.1", "description": "Sync improvements", "archived": False, "released": False, "startDate": "2026-10-01", "releaseDate": "2026-12-18"},
            {"id": "10203", "name": "1.2", "description": "Offline editing", "archived": False, "released": False, "releaseDate": "2027-02-26"},
            {"id": "10204", "name": "2.0", "description": "", "archived": False, "released": False},
        ],
    },
    {
        "id": "10001", "key": "ORB", "name": "Orbit Mobile", "description": "Orbit: the companion phone app.",
        "lead": HUMANS[3], "colour": "#ff8b00", "style": "classic", "simplified": False,
        "issueTypes": ["10000", "10001", "10002", "10003", "10004"],
        "statuses": ["10000", "10001", "10006", "10002", "10003"],
        "workflow": "guarded",
        "components": [
            {"id": "10110", "name": "iOS", "description": ""},
            {"id": "10111", "name": "Android", "description": ""},
            {"id": "10112", "name": "Backend", "description": "Push and account services.", "lead": HUMANS[5]},
        ],
        "versions": [
            {"id": "10210", "name": "Orbit 3.4", "description": "", "archived": False, "released": True, "startDate": "2026-08-03", "releaseDate": "2026-10-12"},
            {"id": "10211", "name": "Orbit 3.5", "description": "Widgets", "archived": False, "released": False, "startDate": "2026-10-13", "releaseDate": "2026-12-21"},
            {"id": "10212", "name": "Orbit 4.0", "description": "Redesign", "archived": False, "released": False, "releaseDate": "2027-04-01"},
        ],
    },
]

# Transitions. "global": one transition into each status, offered from every other status.
# "guarded": a fixed graph (some moves have no transition at all).
WORKFLOWS = {
    "global": [
        {"id": "11", "name": "Backlog", "to": "10004", "from": []},
        {"id": "21", "name": "Selected for Development", "to": "10005", "from": []},
        {"id": "31", "name": "In Progress", "to": "10001", "from": []},
        {"id": "41", "name": "In Review", "to": "10002", "from": []},
        {"id": "51", "name": "Done", "to": "10003", "from": [], "screen": True},
        {"id": "61", "name": "Blocked", "to": "10006", "from": []},
    ],
    "guarded": [
        {"id": "11", "name": "Start work", "to": "10001", "from": ["10000"]},
        {"id": "21", "name": "Stop work", "to": "10000", "from": ["10001", "10006"]},
        {"id": "31", "name": "Request review", "to": "10002", "from": ["10001"]},
        {"id": "41", "name": "Approve", "to": "10003", "from": ["10002"], "screen": True},
        {"id": "51", "name": "Request changes", "to": "10001", "from": ["10002"]},
        {"id": "61", "name": "Block", "to": "10006", "from": ["10000", "10001"]},
        {"id": "71", "name": "Unblock", "to": "10001", "from": ["10006"]},
        {"id": "81", "name": "Reopen", "to": "10000", "from": ["10003"]},
    ],
}

BOARDS = [
    {
        "id": 1, "name": "HBR board", "type": "kanban", "projectId": "10000", "filterId": "10010",
        "subQuery": "fixVersion in unreleasedVersions() OR fixVersion is EMPTY",
        "constraintType": "issueCount",
        "columns": [
            {"name": "Backlog", "statuses": ["10004"]},
            {"name": "Selected for Development", "statuses": ["10005"], "max": 8},
            {"name": "In Progress", "statuses": ["10001"], "min": 1, "max": 4},
            {"name": "Blocked", "statuses": ["10006"]},
            {"name": "In Review", "statuses": ["10002"]},
            {"name": "Done", "statuses": ["10003"]},
        ],
    },
    {
        "id": 2, "name": "ORB Scrum", "type": "scrum", "projectId": "10001", "filterId": "10011",
        "constraintType": "none",
        "columns": [
            {"name": "To Do", "statuses": ["10000"]},
            {"name": "In Progress", "statuses": ["10001", "10006"]},
            {"name": "Review", "statuses": ["10002"]},
            {"name": "Done", "statuses": ["10003"]},
        ],
    },
]

SPRINTS = [
    {"id": 1, "name": "ORB Sprint 14", "state": "closed", "boardId": 2, "goal": "Ship widgets beta",
     "startDate": "2026-11-02T09:00:00.000Z", "endDate": "2026-11-16T09:00:00.000Z", "completeDate": "2026-11-16T10:12:41.223Z",
     "createdDate": "2026-10-30T14:20:00.000Z"},
    {"id": 2, "name": "ORB Sprint 15", "state": "active", "boardId": 2, "goal": "",
     "startDate": "2026-11-30T09:00:00.000Z", "endDate": "2026-12-14T09:00:00.000Z", "createdDate": "2026-11-16T10:15:00.000Z"},
    {"id": 3, "name": "ORB Sprint 16", "state": "future", "boardId": 2, "goal": "Redesign groundwork",
     "createdDate": "2026-11-20T08:00:00.000Z"},
]

# --------------------------------------------------------------------------- ADF helpers


def text(value, *marks):
    node = {"type": "text", "text": value}
    if marks:
        node["marks"] = list(marks)
    return node


def strong():
    return {"type": "strong"}


def em():
    return {"type": "em"}


def code():
    return {"type": "code"}


def link(href):
    return {"type": "link", "attrs": {"href": href}}


_LOCAL_IDS = [0]


def lid():
    """A localId as the current editor writes it on blocks: a UUID, deterministic here."""
    _LOCAL_IDS[0] += 1
    return "%08x-5a1d-4b0c-9e2f-%012x" % (0x7a110000 + _LOCAL_IDS[0], _LOCAL_IDS[0])


def para(*content):
    return {"type": "paragraph", "attrs": {"localId": lid()}, "content": list(content)}


def mention(user):
    return {"type": "mention", "attrs": {"id": user["accountId"], "text": "@" + user["displayName"], "accessLevel": ""}}


def bullet(*items):
    return {"type": "bulletList", "attrs": {"localId": lid()},
            "content": [{"type": "listItem", "attrs": {"localId": lid()}, "content": [para(text(i))]} for i in items]}


def ordered(*items, order=1):
    return {"type": "orderedList", "attrs": {"order": order, "localId": lid()},
            "content": [{"type": "listItem", "attrs": {"localId": lid()}, "content": [para(text(i))]} for i in items]}


def code_block(language, source):
    return {"type": "codeBlock", "attrs": {"language": language}, "content": [text(source)]}


def panel(kind, *content):
    return {"type": "panel", "attrs": {"panelType": kind}, "content": list(content)}


def heading(level, value):
    return {"type": "heading", "attrs": {"level": level, "localId": lid()}, "content": [text(value)]}


def table(header, rows, merged=None):
    """A table as the current editor writes it: float widths, localIds, and
    optionally a last row whose first cell spans two rows and second cell two columns."""
    width = round(760.0 / len(header), 2)

    def cell(kind, value, bold=False, colspan=1, rowspan=1):
        attrs = {"colspan": colspan, "rowspan": rowspan, "colwidth": [width * colspan], "localId": lid()}
        return {"type": kind, "attrs": attrs, "content": [para(text(value, strong()) if bold else text(value))]}

    content = [{"type": "tableRow", "attrs": {"localId": lid()}, "content": [cell("tableHeader", h, True) for h in header]}]
    for row in rows:
        content.append({"type": "tableRow", "attrs": {"localId": lid()}, "content": [cell("tableCell", v) for v in row]})
    if merged:
        first, spanning, last = merged
        content.append({"type": "tableRow", "attrs": {"localId": lid()},
                        "content": [cell("tableCell", first, rowspan=2), cell("tableCell", spanning, colspan=len(header) - 1)]})
        content.append({"type": "tableRow", "attrs": {"localId": lid()},
                        "content": [cell("tableCell", last, colspan=len(header) - 1)]})
    return {"type": "table", "attrs": {"isNumberColumnEnabled": False, "layout": "center", "width": 760.0,
                                       "displayMode": "default", "localId": lid()}, "content": content}


def doc(*content):
    return {"version": 1, "type": "doc", "content": list(content)}


def user(index):
    return USERS[index]


COMPONENT_WORDS = ["sync queue", "conflict dialog", "editor toolbar", "auto-update", "login screen", "offline cache",
                   "search index", "settings pane", "share sheet", "push relay", "widget timeline", "crash reporter",
                   "attachment picker", "markdown export", "theme switcher", "keyboard shortcuts", "onboarding flow",
                   "notification centre", "release notes view", "account migration"]
VERBS = ["Fix", "Improve", "Add", "Refactor", "Investigate", "Remove", "Speed up", "Document", "Harden", "Redesign"]
LABELS = ["performance", "ux", "tech-debt", "regression", "customer", "security", "accessibility", "i18n", "beta"]


def description_for(number, summary, kind):
    """A description whose shape rotates through the ADF features the client must handle."""
    who = user(1 + number % 5)
    variant = number % 9
    if variant == 0:
        return doc(para(text("Context: "), text(summary, strong()), text(". Reported by "), mention(who), text(".")),
                   bullet("Reproduce on a clean profile", "Capture the log with debug output on", "Attach a screen recording"),
                   para(text("See "), text("the runbook", link("https://example.com/runbook")), text(" for details.")))
    if variant == 1:
        return doc(heading(3, "Steps to reproduce"),
                   ordered("Open a board with more than 200 issues", "Drag a card to the last column", "Scroll back to the first column",
                           order=3),
                   heading(3, "Actual result"),
                   para(text("The app freezes for "), text("~2 s", em()), text(" and logs:")),
                   code_block("text", "WARN sync: queue stalled after 1842 ms (pending=37)\nWARN ui: frame took 2113 ms"))
    if variant == 2:
        return doc(para(text("Acceptance criteria for "), text(summary.lower()), text(":")),
                   table(["Case", "Expected", "Owner"],
                         [["Empty state", "Placeholder text is shown", who["displayName"]],
                          ["Slow network", "Spinner after 300 ms", "—"],
                          ["Error", "Inline banner with retry", "—"]],
                         merged=("Offline", "Queued and sent when back online", "Shown as pending on the card")),
                   panel("info", para(text("Copy is final; the design is linked from the epic."))))
    if variant == 3:
        return doc(panel("warning", para(text("Touches persisted data: needs a migration test.", strong()))),
                   para(text("Proposed change:")),
                   code_block("cpp", "if (record.version < kCurrentVersion)\n    migrate(record);\nstore.save(record);"),
                   para(text("cc "), mention(user(2)), text(" "), mention(user(3))))
    if variant == 4:
        return doc(para(text("Short one: "), text(summary), text(". "),
                        {"type": "emoji", "attrs": {"shortName": ":grin:", "id": "1f601", "text": "😁"}}))
    if variant == 5:
        return doc(para(text("Checklist")),
                   {"type": "taskList", "attrs": {"localId": "tl-%d" % number},
                    "content": [{"type": "taskItem", "attrs": {"localId": "ti-%d-1" % number, "state": "DONE"}, "content": [text("Spec reviewed")]},
                                {"type": "taskItem", "attrs": {"localId": "ti-%d-2" % number, "state": "TODO"}, "content": [text("Implementation")]}]},
                   {"type": "rule"},
                   para(text("Decision log:")),
                   {"type": "decisionList", "attrs": {"localId": "dl-%d" % number},
                    "content": [{"type": "decisionItem", "attrs": {"localId": "di-%d" % number, "state": "DECIDED"},
                                 "content": [text("Keep the old format readable for one release")]}]})
    if variant == 6:
        # An extension node (a macro of another product) that the client does not know.
        return doc(para(text("Embedded status report below.")),
                   {"type": "extension", "attrs": {"extensionType": "com.atlassian.confluence.macro.core",
                                                   "extensionKey": "jira-chart", "parameters": {"macroParams": {"type": {"value": "pie"}}},
                                                   "layout": "default", "localId": "ext-%d" % number}},
                   para(text("Numbers are from the last sprint.", em())))
    if variant == 7:
        return doc(para(text("Line one"), {"type": "hardBreak"}, text("Line two with "), text("inline code", code()),
                        text(" and an emoji "), {"type": "emoji", "attrs": {"shortName": ":rocket:", "id": "1f680", "text": "🚀"}}),
                   {"type": "blockquote", "content": [para(text("Users keep asking for this in the forum."))]},
                   para({"type": "inlineCard", "attrs": {"url": "https://example.com/forum/t/4711"}}),
                   para(text("Target: "), {"type": "date", "attrs": {"timestamp": "1797292800000"}}, text(" "),
                        {"type": "status", "attrs": {"text": "AT RISK", "color": "red", "localId": "st-%d" % number, "style": ""}}))
    return doc(panel("note", para(text("Follow-up of a customer call."))),
               bullet("Nested list:", "Second point"),
               {"type": "bulletList", "content": [{"type": "listItem", "content": [
                   para(text("Outer")),
                   {"type": "bulletList", "content": [{"type": "listItem", "content": [para(text("Inner"))]}]}]}]},
               para(text("Reach out to "), mention(who), text(" for the recording.")))


def timestamp(day_offset, minute_offset=0):
    # Day 0 is 2026-09-01; all timestamps are UTC with a +0000 offset.
    import datetime
    base = datetime.datetime(2026, 9, 1, 8, 0, 0) + datetime.timedelta(days=day_offset, minutes=minute_offset)
    millis = (day_offset * 7 + minute_offset) % 1000
    return base.strftime("%Y-%m-%dT%H:%M:%S") + ".%03d+0000" % millis


def date(day_offset):
    import datetime
    return (datetime.date(2026, 9, 1) + datetime.timedelta(days=day_offset)).isoformat()


# --------------------------------------------------------------------------- issues


def make_issues():
    issues = []
    comments = []
    attachments = []
    next_id = [10001]
    next_comment = [10500]
    counters = {"HBR": 0, "ORB": 0}

    def new_issue(project, type_id, summary, status, **extra):
        counters[project["key"]] += 1
        number = counters[project["key"]]
        iid = str(next_id[0])
        next_id[0] += 1
        created_day = rng.randint(0, 95)
        updated_day = min(created_day + rng.randint(0, 10), 101)
        category = next(s["categoryId"] for s in STATUSES if s["id"] == status)
        reporter = rng.choice(HUMANS)
        fields = {
            "summary": summary,
            "description": description_for(int(iid), summary, type_id),
            "status": status,
            "issuetype": type_id,
            "priority": rng.choice(["1", "2", "3", "3", "3", "4", "5"]),
            "assignee": rng.choice(HUMANS + [None, None]),
            "reporter": reporter,
            "creator": reporter,
            "created": timestamp(created_day, rng.randint(0, 600)),
            "updated": timestamp(updated_day, rng.randint(0, 600)),
            "statuscategorychangedate": timestamp(updated_day, 5),
            "duedate": date(created_day + rng.randint(7, 40)) if rng.random() < 0.4 else None,
            "labels": sorted(rng.sample(LABELS, rng.choice([0, 0, 1, 1, 2, 3]))),
            "components": rng.sample([c["id"] for c in project["components"]], rng.choice([0, 1, 1, 2])),
            "fixVersions": [],
            "versions": [],
            "resolution": "10000" if category == 3 else None,
            "resolutiondate": timestamp(updated_day, 1) if category == 3 else None,
            "parent": None,
            "environment": None,
            "customfield_10015": None,
            "customfield_10016": rng.choice([None, 1, 2, 3, 5, 8, 13, 0.5]) if type_id in ("10001", "10002", "10003") else None,
            "customfield_10020": [],
            "customfield_10021": None,
            "customfield_10030": rng.choice(TEAM_OPTIONS)["id"] if rng.random() < 0.6 else None,
            "customfield_10031": None,
            "customfield_10032": rng.sample(HUMANS, rng.choice([0, 0, 1, 2])),
            "customfield_10033": None,
            "customfield_10034": None,
            "customfield_10035": None,
            "customfield_10036": None,
            "customfield_10037": None,
            "customfield_10038": None,
            "customfield_10039": None,
            "watchers": rng.sample(HUMANS, rng.randint(1, 3)),
            "votes": rng.choice([0, 0, 0, 1, 2]),
        }
        fields.update(extra)
        issue = {"id": iid, "key": "%s-%d" % (project["key"], number), "projectId": project["id"], "archived": False,
                 "fields": fields, "comments": [], "attachments": []}
        issues.append(issue)
        return issue

    def add_comment(issue, author, body, day):
        cid = str(next_comment[0])
        next_comment[0] += 1
        comment = {"id": cid, "author": author, "updateAuthor": author, "body": body,
                   "created": timestamp(day, rng.randint(0, 600)), "updated": timestamp(day, 700)}
        issue["comments"].append(comment)
        comments.append(comment)

    hbr, orb = PROJECTS
    unreleased_hbr = ["10202", "10203", "10204"]

    # Harbor: epics, then stories/tasks/bugs, then sub-tasks.
    hbr_epics = [
        new_issue(hbr, "10000", "Conflict-free sync", "10001", labels=["sync"], customfield_10030="10020"),
        new_issue(hbr, "10000", "Offline editing", "10005", customfield_10015=date(40)),
        new_issue(hbr, "10000", "Installer overhaul", "10003", resolution="10000"),
    ]
    hbr_statuses = ["10004"] * 9 + ["10005"] * 6 + ["10001"] * 6 + ["10002"] * 5 + ["10003"] * 8
    rng.shuffle(hbr_statuses)
    hbr_children = []
    for index, status in enumerate(hbr_statuses):
        kind = rng.choice(["10001", "10001", "10002", "10002", "10003"])
        summary = "%s %s" % (rng.choice(VERBS), COMPONENT_WORDS[index % len(COMPONENT_WORDS)])
        if kind == "10003":
            summary = "%s breaks when %s" % (COMPONENT_WORDS[(index * 7) % len(COMPONENT_WORDS)].capitalize(),
                                           rng.choice(["the network drops", "the window is resized", "a file is renamed",
                                                       "two devices edit at once", "the locale is Turkish"]))
        category = next(s["categoryId"] for s in STATUSES if s["id"] == status)
        extra = {}
        if category == 3:
            # Done work either shipped already or waits for the next release.
            extra["fixVersions"] = rng.choice([["10201"], ["10200"], ["10202"], ["10202"], []])
        elif rng.random() < 0.7:
            extra["fixVersions"] = [rng.choice(unreleased_hbr)]
        if rng.random() < 0.65:
            extra["parent"] = rng.choice(hbr_epics)["key"]
        if kind == "10003":
            extra["customfield_10031"] = rng.choice(SEVERITY_OPTIONS)["id"]
            extra["customfield_10033"] = [o["id"] for o in rng.sample(PLATFORM_OPTIONS, rng.randint(1, 3))]
            extra["environment"] = doc(para(text("Harbor 1.0.3 on macOS 15.1")))
            extra["versions"] = ["10201"]
        if index % 11 == 3:
            extra["customfield_10021"] = ["10019"]
        if index % 13 == 5:
            extra["customfield_10037"] = "CASE-%05d" % (4000 + index)
            extra["customfield_10038"] = "https://example.com/design/frame/%d" % index
        if index % 9 == 2:
            extra["customfield_10034"] = rng.choice([1.5, 4.0, 12.0])
            extra["customfield_10036"] = timestamp(100, 60)
            extra["customfield_10039"] = HUMANS[1]
            extra["customfield_10035"] = "Fixes a crash on start when the cache folder is read-only."
        issue = new_issue(hbr, kind, summary, status, **extra)
        hbr_children.append(issue)

    # Orbit: a scrum project with sprints.
    orb_epics = [
        new_issue(orb, "10000", "Home-screen widgets", "10001", customfield_10030="10021"),
        new_issue(orb, "10000", "Redesign 2027", "10000"),
    ]
    orb_statuses = ["10000"] * 9 + ["10001"] * 5 + ["10006"] * 2 + ["10002"] * 3 + ["10003"] * 7
    rng.shuffle(orb_statuses)
    orb_children = []
    for index, status in enumerate(orb_statuses):
        kind = rng.choice(["10001", "10001", "10002", "10003"])
        summary = "%s %s (%s)" % (rng.choice(VERBS), COMPONENT_WORDS[(index + 5) % len(COMPONENT_WORDS)],
                                  rng.choice(["iOS", "Android", "both platforms"]))
        category = next(s["categoryId"] for s in STATUSES if s["id"] == status)
        extra = {}
        if category == 3:
            extra["fixVersions"] = ["10210"] if index % 2 else ["10211"]
            extra["customfield_10020"] = [1] if index % 3 else [1, 2]
        elif index % 4 == 0:
            extra["customfield_10020"] = [3]
        elif index % 5 == 1:
            extra["customfield_10020"] = []
        else:
            extra["customfield_10020"] = [2]
        if category != 3 and rng.random() < 0.5:
            extra["fixVersions"] = [rng.choice(["10211", "10212"])]
        if rng.random() < 0.6:
            extra["parent"] = rng.choice(orb_epics)["key"]
        if kind == "10003":
            extra["customfield_10031"] = rng.choice(SEVERITY_OPTIONS)["id"]
        orb_children.append(new_issue(orb, kind, summary, status, **extra))

    # Sub-tasks.
    for parent in hbr_children[:4] + orb_children[:3]:
        project = hbr if parent["key"].startswith("HBR") else orb
        for step in ("Write tests", "Update docs"):
            status = "10003" if step == "Write tests" and parent["fields"]["status"] == "10003" else project["statuses"][0]
            new_issue(project, "10004", "%s for %s" % (step, parent["key"]), status, parent=parent["key"],
                      customfield_10020=list(parent["fields"]["customfield_10020"]))

    # Comments.
    for issue in issues:
        count = rng.choice([0, 0, 1, 1, 2, 3])
        if issue["key"] == "HBR-4":
            count = 57  # more than one page
        base_day = 60
        for n in range(count):
            author = user(rng.randint(0, 5))["accountId"]
            if n % 4 == 0:
                body = doc(para(text("Looked into this. "), text("Root cause", strong()), text(" is in the retry loop.")))
            elif n % 4 == 1:
                body = doc(para(mention(user(1)), text(" can you take a look?")))
            elif n % 4 == 2:
                body = doc(para(text("Repro log:")), code_block("text", "E sync: 409 conflict on /notes/81\nI sync: retrying in 2s"))
            else:
                body = doc(bullet("Checked on staging", "Not reproducible on 1.1-rc2"))
            add_comment(issue, author, body, base_day + n % 30)

    # Attachments: small files served by the sandbox itself.
    next_attachment = [10800]

    def attach(issue, filename, mime, resource, thumbnail, author, day):
        aid = str(next_attachment[0])
        next_attachment[0] += 1
        size = os.path.getsize(os.path.join(DATA, resource))
        record = {"id": aid, "filename": filename, "mimeType": mime, "resource": resource,
                  "thumbnailResource": thumbnail, "size": size, "author": author, "created": timestamp(day, 30)}
        issue["attachments"].append(aid)
        attachments.append(record)
        return record

    targets = [i for i in issues if i["fields"]["issuetype"] != "10000"]
    for n, issue in enumerate(targets[:14]):
        author = issue["fields"]["reporter"]
        if n % 3 != 2:
            attach(issue, "screenshot-%d.png" % (n + 1), "image/png", "files/screenshot.png",
                   "files/screenshot-thumb.png", author, 50 + n)
        if n % 2 == 0:
            attach(issue, "design-%s.pdf" % issue["key"].lower(), "application/pdf", "files/design.pdf", None, author, 51 + n)
        if n == 1:
            attach(issue, "console.log", "text/plain", "files/console.log", None, author, 52)
    # A short clip for the video lightbox, on the first issue with files.
    attach(targets[0], "walkthrough.webm", "video/webm", "files/walkthrough.webm", None, targets[0]["fields"]["reporter"], 53)
    # One description refers to its image attachment with a media node, as the editor writes it.
    first = targets[0]
    first_file = next(a for a in attachments if a["id"] == first["attachments"][0])
    first["fields"]["description"]["content"].append(
        {"type": "mediaSingle", "attrs": {"layout": "center", "width": 50.0, "widthType": "percentage"},
         "content": [{"type": "media", "attrs": {"type": "file", "id": "6c2f0d7e-61a4-4f7b-a2c3-0b9d1e5f8a21",
                                                   "collection": "", "alt": first_file["filename"], "width": 320, "height": 200}}]})

    # Rank: creation order, shuffled a little.
    order = [i["id"] for i in issues]
    for _ in range(25):
        a, b = rng.randrange(len(order)), rng.randrange(len(order))
        order[a], order[b] = order[b], order[a]
    return issues, attachments, order


def main():
    os.makedirs(FILES, exist_ok=True)
    with open(os.path.join(FILES, "screenshot.png"), "wb") as f:
        f.write(gradient_png(320, 200, "#0052cc", "#00b8d9"))
    with open(os.path.join(FILES, "screenshot-thumb.png"), "wb") as f:
        f.write(gradient_png(80, 50, "#0052cc", "#00b8d9"))
    with open(os.path.join(FILES, "design.pdf"), "wb") as f:
        f.write(tiny_pdf("Sandbox design sheet"))
    write_clip_webm(os.path.join(FILES, "walkthrough.webm"))
    with open(os.path.join(FILES, "console.log"), "wb") as f:
        f.write(b"12:00:01 sync: start\n12:00:03 sync: 409 conflict\n12:00:05 sync: resolved\n")
    for u in USERS:
        name = u["accountId"].replace(":", "-")
        with open(os.path.join(FILES, "avatar-%s.png" % name), "wb") as f:
            f.write(avatar_png(u["colour"]))
    for p in PROJECTS:
        with open(os.path.join(FILES, "project-%s.png" % p["key"].lower()), "wb") as f:
            f.write(avatar_png(p["colour"]))
    with open(os.path.join(FILES, "site.png"), "wb") as f:
        f.write(avatar_png("#0052cc"))
    shapes = {"highest": ("#d04437", "up"), "high": ("#f15C75", "up"), "medium": ("#f79232", "bar"),
              "low": ("#707070", "down"), "lowest": ("#999999", "down")}
    for name, (colour, shape) in shapes.items():
        with open(os.path.join(FILES, "priority-%s.svg" % name), "wb") as f:
            f.write(icon_svg(colour, shape))
    for t in ISSUE_TYPES:
        with open(os.path.join(FILES, "issuetype-%s.svg" % t["id"]), "wb") as f:
            f.write(icon_svg(t["colour"], "box"))

    issues, attachments, rank = make_issues()
    site = {
        "statusCategories": STATUS_CATEGORIES,
        "statuses": STATUSES,
        "resolutions": RESOLUTIONS,
        "priorities": PRIORITIES,
        "issueTypes": ISSUE_TYPES,
        "users": USERS,
        "fields": FIELDS,
        "createScreens": CREATE_SCREENS,
        "projects": PROJECTS,
        "workflows": WORKFLOWS,
        "boards": BOARDS,
        "sprints": SPRINTS,
        "myself": USERS[0]["accountId"],
    }
    with open(os.path.join(DATA, "site.json"), "w", encoding="utf-8") as f:
        json.dump(site, f, ensure_ascii=False, indent=1)
        f.write("\n")
    with open(os.path.join(DATA, "issues.json"), "w", encoding="utf-8") as f:
        json.dump({"issues": issues, "attachments": attachments, "rank": rank}, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("%d issues, %d attachments" % (len(issues), len(attachments)))


if __name__ == "__main__":
    main()
