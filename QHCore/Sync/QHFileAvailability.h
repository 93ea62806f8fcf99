#pragma once
// Whether a collection file is here to read. Every file of a Linux collection is on the disk, so
// only the outcomes of waiting for a download are named here, for the reports that mention them.

class QHFileAvailability {
public:
    // How a wait for a file's download ended.
    enum class DownloadWait {
        here,
        offline,
        signedOut,
        timedOut,
    };
};
