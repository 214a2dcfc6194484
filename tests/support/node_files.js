// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// fsync() for the tests under node, which work on the machine's own files: emscripten's own
// waits for a file system of its own (IDBFS) to be written back, and fails on a file
// that node opened.
addToLibrary({
    fd_sync__deps: ["$SYSCALLS"],
    fd_sync: function(fd) {
        try {
            var stream = SYSCALLS.getStreamFromFD(fd);
            if (stream.nfd !== undefined)
                require("fs").fsyncSync(stream.nfd);
            return 0;
        } catch (error) {
            return 29; // EIO
        }
    },
});
