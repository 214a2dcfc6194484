// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A test run under node sees the environment ctest gives it, as a native test does:
// emscripten's C library starts with an environment of its own otherwise.
Module.preRun = Module.preRun || [];
if (typeof Module.preRun === "function")
    Module.preRun = [Module.preRun];
Module.preRun.push(function() {
    if (typeof process !== "undefined" && process.env)
        Object.assign(ENV, process.env);
});
// Qt's locale asks the browser for the player's languages; node has no navigator before
// version 21, so the languages come from LANG, as a native program takes them.
if (typeof navigator === "undefined" && typeof process !== "undefined") {
    var language = (process.env.LANG || "").replace(/[.@].*$/, "").replace("_", "-");
    globalThis.navigator = { languages: language && language !== "C" && language !== "POSIX" ? [language] : ["en-US"] };
}
