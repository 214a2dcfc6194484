// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Keys pressed on one of the elements that stand for the window's controls in the page
// belong to that element. Qt's window would take them for the control that has the focus
// inside the game, so that a Space on handle 8 pressed "Обновить" and dealt the lock anew.
// Here Enter presses a focused button (a handle, a button of the game, OK in a box) and Space
// presses it or ticks a level box, as the browser does, on every keyboard: the browser
// itself presses a button on Enter only where the key brings a character along. Tab goes on
// to the next element, and Escape still goes to the game, which closes a box with it.
(function () {
    'use strict';
    function keepForTheControl(event) {
        if (event.key === 'Escape')
            return;
        // Qt keeps its windows in a shadow tree, so the key's path says where it was pressed.
        const path = event.composedPath();
        const onControl = path.some(node =>
            node instanceof Element && node.classList.contains('qt-window-a11y-container'));
        if (!onControl)
            return;
        event.stopPropagation();
        const control = path[0];
        if (event.key === 'Tab' && !event.altKey && !event.ctrlKey && !event.metaKey) {
            if (event.type === 'keydown' && tabOn(control, event.shiftKey))
                event.preventDefault();
            return;
        }
        const button = control.tagName === 'BUTTON';
        const box = control.tagName === 'INPUT' && control.type === 'checkbox';
        if ((event.key === 'Enter' && button) || (event.key === ' ' && (button || box))) {
            event.preventDefault();
            // A button goes on Enter's press and on Space's release, as the browser's own do.
            if (event.type === (event.key === 'Enter' ? 'keydown' : 'keyup'))
                control.click();
        }
    }
    // Tab goes through the window's controls in the window's own order, from the one it
    // entered at, round to the one before it, and then leaves the game for what follows it
    // on the page, as the browser's own Tab would have: no control is left out for being
    // before the one the game had the focus on. Shift+Tab goes the other way round, and then
    // to what comes before the game.
    const walk = {entry: null};
    // The elements of the window's controls that Tab stops at in the game, in its order
    // (accessibility.cpp gives it; the handles take no Tab there, nor here).
    function tabbable(container) {
        const order = Module.lorkTabOrder ? Module.lorkTabOrder().split('\n') : [];
        const root = container.getRootNode();
        return order.map(id => root.getElementById(id)).filter(element =>
            element && element.closest('.qt-window-a11y-container') === container &&
            element.tabIndex >= 0 && !element.disabled);
    }
    // The element of the page the browser's Tab (or Shift+Tab) would go to from the game.
    function besideTheGame(control, backwards) {
        const host = control.getRootNode().host;
        if (!host)
            return null;
        const side = backwards ? Node.DOCUMENT_POSITION_PRECEDING : Node.DOCUMENT_POSITION_FOLLOWING;
        const candidates = Array.from(document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]'))
            .filter(element => element.tabIndex >= 0 &&
                    (host.compareDocumentPosition(element) & side) &&
                    !(host.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_CONTAINED_BY) &&
                    !(host.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_CONTAINS));
        return (backwards ? candidates[candidates.length - 1] : candidates[0]) || null;
    }
    function focusOn(element) {
        element.focus();
        if (Module.lorkFocusControl && element.id)
            Module.lorkFocusControl(element.id);
    }
    // Whether the Tab on control was the game's to take (a window of more than one control).
    function tabOn(control, backwards) {
        const container = control.closest('.qt-window-a11y-container');
        const controls = container ? tabbable(container) : [];
        const here = controls.indexOf(control);
        if (here < 0 || controls.length < 2)
            return false;
        if (!walk.entry || !walk.entry.isConnected || controls.indexOf(walk.entry) < 0 ||
            walk.backwards !== backwards) {
            walk.entry = control;
            walk.backwards = backwards;
        }
        const next = controls[(here + (backwards ? controls.length - 1 : 1)) % controls.length];
        if (next !== walk.entry) {
            focusOn(next);
            return true;
        }
        walk.entry = null;
        const away = besideTheGame(control, backwards);
        if (away)
            away.focus();
        else
            control.blur();
        return true;
    }

    for (const type of ['keydown', 'keypress', 'keyup'])
        document.addEventListener(type, keepForTheControl, true);

    // A press on a button's element, by a key or by a reader, goes to the game's control of
    // the element's identifier (accessibility.cpp): Qt's platform would find the control by
    // an address that a later box's control may have taken over.
    document.addEventListener('click', event => {
        const control = event.composedPath()[0];
        if (!(control instanceof Element) || control.tagName !== 'BUTTON' || !control.id ||
            !control.closest('.qt-window-a11y-container') || !Module.lorkPressControl)
            return;
        if (Module.lorkCanPressControl(control.id)) {
            event.stopPropagation();
            event.preventDefault();
            if (!control.closest('[data-lork-box]'))
                Module.lorkFocus.last = control;
            Module.lorkPressControl(control.id);
        }
    }, true);

    // Qt moves the focus to a window's canvas as its windows come and go; an element the
    // game holds (a box's OK, accessibility.cpp) takes it back, until the player goes on to
    // something else, by the keyboard or with the pointer. Once the box has gone, the focus
    // goes back to the control the player was last on or pressed before it (a reader's
    // place in the page), where Qt would leave it on the drawing, which a reader cannot read.
    const focus = Module.lorkFocus = {held: null, last: null};
    const shown = element => element.isConnected && element.getClientRects().length > 0;
    document.addEventListener('focusin', event => {
        const target = event.composedPath()[0];
        // The control the page's focus is on is the game's focused control too, so the game
        // draws its focus frame where the focus is.
        // Not while a box of the game's holds the focus on its OK, and not from inside the
        // game's own call that moved the focus: after it.
        const inControls = target.closest && target.closest('.qt-window-a11y-container');
        if (inControls && target.id && Module.lorkFocusControl && !focus.held) {
            setTimeout(() => {
                if (!focus.held && target.isConnected && target.getRootNode().activeElement === target)
                    Module.lorkFocusControl(target.id);
            });
        }
        if (inControls && target.id && !target.closest('[data-lork-box]'))
            focus.last = target;
        // The walk ends where the focus goes out of the game.
        const inGame = event.composedPath().some(node =>
            node instanceof Element && node.id === 'qt-shadow-container');
        if (!inGame)
            walk.entry = null;
        const held = focus.held;
        if (!held || target === held)
            return;
        if (target.tagName !== 'CANVAS') {
            focus.held = null;
            return;
        }
        if (shown(held)) {
            setTimeout(() => {
                if (focus.held === held && shown(held))
                    held.focus();
            });
            return;
        }
        // The box has gone: the player's place is held now, so that Qt's own focus, which it
        // gives the game's focused control (accessibility.cpp), does not move the reader
        // first; and the game's focus goes there too.
        focus.held = null;
        const last = focus.last;
        if (last && !last.hasAttribute('data-lork-gone') && shown(last)) {
            focus.held = last;
            setTimeout(() => {
                if (focus.held !== last || !shown(last))
                    return;
                last.focus();
                if (Module.lorkFocusControl && last.id)
                    Module.lorkFocusControl(last.id);
            });
        }
    }, true);
    // A player with the pointer has the focus where Qt puts it.
    document.addEventListener('pointerdown', () => {
        focus.held = null;
        focus.last = null;
        walk.entry = null;
    }, true);
})();
