#!/usr/bin/env python3
# A stand-in for the desktop's notification service on the session bus: writes each Notify call
# as one JSON line to the log file it is given and, for "Task Due Today", answers with the action
# named on the command line shortly after, as a user's click on that button would.
#   fake-notification-service.py <log file> <action>
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Service(dbus.service.Object):
    def __init__(self, bus, log, action):
        super().__init__(bus, PATH)
        self.log = log
        self.action = action
        self.last = 0

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "body-markup"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "quillhive-tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        nid = int(replaces) or self.last
        with open(self.log, "a") as out:
            out.write(json.dumps({"id": nid, "app": str(app), "summary": str(summary), "body": str(body),
                                  "actions": [str(a) for a in actions],
                                  "hints": {str(k): str(v) for k, v in hints.items()}}) + "\n")
        if summary == "Task Due Today":
            GLib.timeout_add(500, self.answer, nid)
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    def answer(self, nid):
        self.ActionInvoked(dbus.UInt32(nid), self.action)
        return False


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    Service(bus, sys.argv[1], sys.argv[2])
    open(sys.argv[1] + ".ready", "w").close()
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
