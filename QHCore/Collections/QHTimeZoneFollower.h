#pragma once
// Makes the process follow a change of the system time zone, so that days of notes and tasks
// computed after the change use the new zone.

class QHTimeZoneWatch;

class QHTimeZoneFollower {
public:
    // Follows the system's zone file from now to the end of the process; main thread. Later
    // calls do nothing, whichever watch they name.
    static void start();
    static void start(QHTimeZoneWatch &watch);
};
