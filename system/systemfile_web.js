// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The board folder in the browser's storage, set up before the game's main() runs (the
// build puts this before the program's own JavaScript, inside its module).
//
// /pict is a folder of emscripten's IDBFS: its files live in the page's memory, and are
// kept in this site's IndexedDB. They are read from there before main() starts, so the
// game finds its board as it left it; on a first visit, the pictures the game ships are
// put there from the page's own pict/ folder. Module.lorkWriteBack() writes the folder
// back, each write-back after the one before it, so that an older board can never land
// after a newer one.
//
// Where the browser keeps nothing (no IndexedDB, or storage turned off), /pict is a folder
// in memory only, and Module.lorkStorageProblem says why; the page tells the player.
(function() {
    var pictures = ["kol1.bmp", "kol2.bmp"];
    var written = Promise.resolve(0);
    var kept = false;

    function setUpBoardFolder() {
        // Outside a page (the tests under node) the program works on the machine's files.
        if (typeof document === "undefined")
            return;
        FS.mkdir("/pict");
        var storage = null;
        try {
            storage = typeof indexedDB === "undefined" ? null : indexedDB;
        } catch (error) {
            storage = null;
        }
        if (!storage) {
            // The game still plays, on a folder that lasts as long as the page.
            Module.lorkStorageProblem = "no IndexedDB";
            addRunDependency("lork-pict");
            shipPictures().then(function() { removeRunDependency("lork-pict"); });
            return;
        }
        FS.mount(IDBFS, {}, "/pict");
        kept = true;
        addRunDependency("lork-pict");
        FS.syncfs(true, function(error) {
            if (error) {
                Module.lorkStorageProblem = String(error && error.message || error);
                kept = false;
                FS.unmount("/pict");
            }
            shipPictures().then(function() { removeRunDependency("lork-pict"); });
        });
    }

    // The pictures the game ships, from the page's pict/ folder, where the board folder
    // has none yet; the game reads them there at every turn.
    function shipPictures() {
        if (typeof fetch === "undefined" || typeof document === "undefined")
            return Promise.resolve();
        var wanted = pictures.filter(function(name) {
            return !FS.analyzePath("/pict/" + name).exists;
        });
        // The page may have asked for them already, while the game was loading.
        var asked = typeof window !== "undefined" && window.lorkPictures || {};
        return Promise.all(wanted.map(function(name) {
            return (asked[name] || fetch("pict/" + name)).then(function(response) {
                if (!response.ok)
                    throw new Error(response.status + " " + response.statusText);
                return response.arrayBuffer();
            }).then(function(bytes) {
                FS.writeFile("/pict/" + name, new Uint8Array(bytes));
            }).catch(function(error) {
                console.warn("pict/" + name + ": " + error);
            });
        })).then(function() {
            if (wanted.length > 0)
                return Module.lorkWriteBack();
        });
    }

    // Resolves to 0 once the folder is in the browser's storage, 1 when the storage is
    // full, 2 when the write failed otherwise (its words in Module.lorkWriteBackError).
    Module.lorkWriteBack = function() {
        if (!kept)
            return Promise.resolve(0);
        written = written.then(function() {
            return new Promise(function(resolve) {
                FS.syncfs(false, function(error) {
                    if (!error) {
                        resolve(0);
                        return;
                    }
                    var cause = error.target && error.target.error || error;
                    Module.lorkWriteBackError = String(cause && cause.message || cause);
                    resolve(cause && cause.name === "QuotaExceededError" ? 1 : 2);
                });
            });
        });
        return written;
    };

    if (typeof Module.preRun === "function")
        Module.preRun = [Module.preRun];
    Module.preRun = Module.preRun || [];
    Module.preRun.push(setUpBoardFolder);
})();
