// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Goes after the program's own JavaScript in the build that pauses by the browser's stack
// switching (JSPI). The browser keeps each paused call's own stack of calls, but the C
// and C++ code keeps its locals on a second stack in the program's memory, which
// emscripten gives all of them at once. A call that comes in from the browser while
// another waits (a click while the window's loop waits for events, a timer while a box
// waits) would put its locals over those of the one that waits: it gets a stack of its
// own, freed when it ends, and a paused call takes its own place on its stack again
// before it goes on.
"use strict";
var lorkPaused = 0;
var lorkHandleAsync = Asyncify.handleAsync;
Asyncify.handleAsync = async function (startAsync) {
    var top = stackSave();
    ++lorkPaused;
    try {
        return await lorkHandleAsync(startAsync);
    } finally {
        --lorkPaused;
        stackRestore(top);
    }
};
var lorkMakeAsyncFunction = Asyncify.makeAsyncFunction;
// One megabyte a call: the deepest the game goes (a box over a turn) takes a small part.
var lorkStackBytes = 1 << 20;
Asyncify.makeAsyncFunction = function (original) {
    var promising = lorkMakeAsyncFunction(original);
    return function (...args) {
        if (!lorkPaused)
            return promising(...args);
        var caller = stackSave();
        var stack = _malloc(lorkStackBytes);
        if (!stack)
            throw new Error("no memory for a stack");
        stackRestore(stack + lorkStackBytes);
        var result;
        try {
            result = promising(...args);
        } catch (error) {
            _free(stack);
            throw error;
        } finally {
            stackRestore(caller);
        }
        return result.finally(function () {
            _free(stack);
        });
    };
};
