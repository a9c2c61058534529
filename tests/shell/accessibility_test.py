#!/usr/bin/python3
"""The program as a screen reader meets it, over the real accessibility bus.

Walks the tree of the intro window and of the browsing window: every control a reader can act
on or read has its name and role, buttons and links carry a Press action, and none of this adds
a focus stop. Then drives the program through those actions alone: the panels open and close (and
a menu label under an open panel does nothing), the entry label shows the browsing window, a topic
label switches the topic, a step button moves the record and the new title is announced, and the
close hot spot ends the program. The expected titles are read from the file with mdb-export, an
independent reader.

Usage (inside dbus-run-session and tests/support/with_xvfb.sh): accessibility_test.py PROGRAM MDB
"""
import collections
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PUBLISHER = "www.morvandel.example"
# Tables of the topic views in catalogue order, then the advanced search.
VIEW_TABLES = ["kolliyat", "ejaz", "elm", "payambaran", "vahy", "mohamad", "pkelvora"]
TOPIC_LABELS = [".: kelvora عامه :.", ".: اعجاز :.", ".: علم و عصمت :.", ".: پيامبران  :.",
                ".: وحي :.", ".: حضرت محمد(ص) :."]
ACTING_ROLES = {"push button", "link"}

# What a reader finds in the intro window besides the answering centres' rows, which are
# checked against each other below: (role, name) -> how many.
INTRO_CONTROLS = {
    ("push button", "Zandrel kelvora"): 1,
    ("push button", "معرفي کتاب"): 1,
    ("push button", "مراکز پاسخگو"): 1,
    ("push button", "کوچک کردن"): 1,
    ("push button", "بستن"): 1,
    ("push button", "خروج"): 2,
    ("link", PUBLISHER): 2,
    ("label", "V(1.0)"): 1,
    ("panel", "معرفي کتاب"): 1,
    ("panel", "مراکز پاسخگو"): 1,
    ("image", ""): 3,  # the window's and the two panels' backgrounds
    ("filler", ""): 1,  # the frame drawn round the centres
}

# Everything in the browsing window down to the panes and grids, whose insides are Qt's own;
# the seven title lines come from the file.
BROWSING_CONTROLS = {
    **{("push button", caption): 1 for caption in TOPIC_LABELS},
    ("push button", "لغو "): 1,
    ("push button", "جستجو در متن"): 1,
    ("push button", "جستجوي پيشرفته"): 1,
    ("push button", "سوال بعدي"): 1,
    ("push button", "سوال قبلي"): 1,
    ("push button", "اولين سوال"): 1,
    ("push button", "آخرين سوال"): 1,
    ("push button", "تنظيمات"): 1,
    ("push button", "بستن"): 1,
    ("push button", "کوچک کردن"): 1,
    ("push button", "جستجو"): 1,
    ("push button", "لغو"): 1,
    ("link", PUBLISHER): 1,
    ("link", "وبگاه Morvandel"): 1,  # the publisher's emblem
    ("label", "موضوع"): 1,
    ("label", "تعداد رکورد هاي يافت شده"): 1,
    ("label", ""): 1,  # the record count, empty until the first filter
    ("text", "جستجوي موضوعي"): 1,
    ("text", "عبارت جستجو"): 1,
    ("text", "پرسش"): 7,
    ("text", "پاسخ"): 7,
    ("text", "منابع و پاورقي"): 7,
    ("table", "عنوان پرسش ها"): 7,
    ("panel", "جستجوي پيشرفته"): 1,
    ("panel", "  تنظيمات   "): 1,
    ("radio button", "جستجو در پرسش"): 1,
    ("radio button", "جستجو در پاسخ"): 1,
    ("image", ""): 3,  # the background, the topic marker, the search panel's picture
}
# Only these take the keyboard focus in the browsing window, as before names were given.
FOCUSABLE_ROLES = {"text", "table", "radio button"}
# Children that belong to Qt's own panes, grids and scroll bars, not to the window.
OPAQUE_ROLES = {"text", "table"}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=10):
    end = time.monotonic() + seconds
    while True:
        # Events from the program arrive through the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            fail(what)
        time.sleep(0.05)


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def walk(node):
    """Every node below `node`, depth first, not entering Qt's panes and grids."""
    for child in children(node):
        yield child
        if child.getRoleName() not in OPAQUE_ROLES:
            yield from walk(child)


def has(node, state):
    return node.getState().contains(state)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(node):
    names = actions(node)
    if "Press" not in names:
        fail(f"{node.getRoleName()} {node.name!r} has no Press action: {names}")
    node.queryAction().doAction(names.index("Press"))


def one(nodes, what):
    nodes = list(nodes)
    if len(nodes) != 1:
        fail(f"{len(nodes)} {what}, expected one")
    return nodes[0]


def showing(nodes):
    return [n for n in nodes if has(n, pyatspi.STATE_SHOWING)]


def records(mdb, table):
    exported = subprocess.run(["mdb-export", mdb, table], check=True, capture_output=True,
                              text=True).stdout
    return list(csv.DictReader(io.StringIO(exported)))


def check_controls(window, expected, what):
    found = collections.Counter((n.getRoleName(), n.name) for n in walk(window))
    if found != collections.Counter(expected):
        missing = collections.Counter(expected) - found
        extra = found - collections.Counter(expected)
        fail(f"{what}: missing {dict(missing)}, unexpected {dict(extra)}")
    for node in walk(window):
        role, name = node.getRoleName(), node.name
        acting = role in ACTING_ROLES
        if acting and not name:
            fail(f"{what}: a {role} without a name")
        if acting != ("Press" in actions(node)):
            fail(f"{what}: {role} {name!r} has actions {actions(node)}")


def check_intro(intro):
    centres = one((n for n in walk(intro) if n.getRoleName() == "panel" and n.name == "مراکز پاسخگو"),
                  "answering-centres panels")
    heading = "» معرفي مراکز پاسخگو «"
    names = [n.name for n in children(centres) if n.getRoleName() == "label" and n.name != heading]
    links = [n for n in children(centres) if n.getRoleName() == "link"]
    logos = [n.name for n in children(centres) if n.getRoleName() == "image" and n.name]
    if len(names) != 8 or len(links) != 8:
        fail(f"{len(names)} centre names and {len(links)} centre links, expected eight of each")
    # Each link says whose it is; each logo is named after its centre; row 8 is the publisher's.
    if [link.description for link in links] != names or logos != names:
        fail(f"centre links {[l.description for l in links]}, logos {logos}, names {names}")
    if links[7].name != PUBLISHER:
        fail(f"the eighth centre's link is {links[7].name!r}")
    rows = collections.Counter({("label", n): 1 for n in names})
    rows.update({("label", heading): 1})
    rows.update(("link", link.name) for link in links)
    rows.update(("image", n) for n in names)
    book = one((n for n in children(intro) if n.getRoleName() == "panel" and n.name == "معرفي کتاب"),
               "book-introduction panels")
    credits = [n for n in children(book) if n.getRoleName() == "label"]
    if len(credits) != 7 or not all(n.name for n in credits):
        fail(f"credit lines {[n.name for n in credits]}")
    rows.update(("label", n.name) for n in credits)
    check_controls(intro, collections.Counter(INTRO_CONTROLS) + rows, "intro window")
    focusable = [n.name for n in walk(intro) if has(n, pyatspi.STATE_FOCUSABLE)]
    if focusable:
        fail(f"the intro window has focus stops: {focusable}")


def check_panels(intro):
    def panel(name):
        return one((n for n in children(intro) if n.getRoleName() == "panel" and n.name == name),
                   f"panels named {name}")

    def menu(name):
        return one((n for n in children(intro) if n.getRoleName() == "push button" and n.name == name),
                   f"menu labels named {name}")

    # Each menu label opens its panel; the other menu label lies under it and, pressed through the
    # reader, does nothing; the exit button closes the panel.
    for name, other in (("معرفي کتاب", "مراکز پاسخگو"), ("مراکز پاسخگو", "معرفي کتاب")):
        shown = panel(name)
        press(menu(name))
        wait_for(f"pressing {name} did not show its panel", lambda: has(shown, pyatspi.STATE_SHOWING))
        press(menu(other))
        press(one((n for n in children(shown) if n.name == "خروج"), "exit buttons in the panel"))
        wait_for(f"the exit button did not hide {name}", lambda: not has(shown, pyatspi.STATE_SHOWING))
        if has(panel(other), pyatspi.STATE_SHOWING):
            fail(f"{other}, pressed under the open panel {name}, opened its panel too")


def shown_title(window):
    titles = showing(n for n in children(window) if n.getRoleName() == "label"
                     and ("label", n.name) not in BROWSING_CONTROLS)
    return titles[0].name if len(titles) == 1 else None


def check_browsing(window, mdb):
    stored = {table: records(mdb, table) for table in VIEW_TABLES}
    titles = collections.Counter(("label", rows[0]["kholase"]) for rows in stored.values())
    check_controls(window, collections.Counter(BROWSING_CONTROLS) + titles, "browsing window")
    for node in walk(window):
        if has(node, pyatspi.STATE_FOCUSABLE) != (node.getRoleName() in FOCUSABLE_ROLES):
            fail(f"browsing window: {node.getRoleName()} {node.name!r} focusable is "
                 f"{has(node, pyatspi.STATE_FOCUSABLE)}")

    # Topic 1 is shown; its title line reads the first record.
    if shown_title(window) != stored["kolliyat"][0]["kholase"]:
        fail(f"the title line reads {shown_title(window)!r} in topic 1")
    grid_before = one(showing(n for n in children(window) if n.getRoleName() == "table"),
                      "titles grids shown")
    topic2 = one((n for n in children(window) if n.name == TOPIC_LABELS[1]), "topic 2 labels")
    press(topic2)
    ejaz = stored["ejaz"]
    wait_for(f"after pressing topic 2 the title line reads {shown_title(window)!r}",
             lambda: shown_title(window) == ejaz[0]["kholase"])
    grid = one(showing(n for n in children(window) if n.getRoleName() == "table"),
               "titles grids shown")
    if grid.getIndexInParent() == grid_before.getIndexInParent():
        fail("the titles grid shown did not change with the topic")
    first_cell = grid.queryTable().getAccessibleAt(0, 0)
    if first_cell.name != ejaz[0]["kholase"]:
        fail(f"topic 2's grid begins with {first_cell.name!r}")
    answer = one(showing(n for n in children(window) if n.name == "پاسخ"), "answer panes shown")
    text = answer.queryText()
    if text.getText(0, -1) != ejaz[0]["pasokh"].replace("\r\n", "\n"):
        fail("the answer pane shown does not read topic 2's first answer")

    # The same title line now reads the next record, and says so to a reader that listens.
    renamed = []
    listener = lambda event: renamed.append(event.source.name)
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name")
    press(one((n for n in children(window) if n.name == "سوال بعدي"), "next buttons"))
    wait_for(f"after pressing next the title line reads {shown_title(window)!r}",
             lambda: shown_title(window) == ejaz[1]["kholase"])
    wait_for(f"no announcement of the new title, only of {renamed}",
             lambda: ejaz[1]["kholase"] in renamed, 5)
    pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-name")


def main():
    program, collection = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        shutil.copy(collection, os.path.join(work, "kelvora.mdb"))
        mdb = os.path.join(work, "kelvora.mdb")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        process = subprocess.Popen([program], cwd=work, env=env)
        try:
            run(process, mdb)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(process, mdb):
    def application():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == process.pid:
                    return app
            except Exception:
                continue
        return None

    app = wait_for("the program did not appear on the accessibility bus", application, 20)

    def frame(name):
        frames = [n for n in children(app) if n.getRoleName() == "frame" and n.name == name]
        return frames[0] if frames else None

    intro = wait_for("no intro window named Morvandel", lambda: frame("Morvandel"))
    check_intro(intro)
    print("ok: intro window")
    check_panels(intro)
    print("ok: panels open and close")

    press(one((n for n in children(intro) if n.name == "Zandrel kelvora"), "entry labels"))
    browsing = wait_for("the entry label did not show the browsing window",
                        lambda: frame("Zandrel قرآني kelvora"))
    check_browsing(browsing, mdb)
    print("ok: browsing window, topic switch and step")

    press(one((n for n in children(intro) if n.getRoleName() == "push button" and n.name == "بستن"),
              "close hot spots"))
    try:
        status = process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        fail("pressing the intro window's close hot spot did not end the program")
    if status != 0:
        fail(f"exit status {status} after the close hot spot")
    print("ok: close hot spot ends the program")


if __name__ == "__main__":
    main()
