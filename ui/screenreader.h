// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told about the window's controls.
#pragma once

#include <QString>

class QWidget;

namespace lork {

// The game's own name, as its desktop entry gives it in Russian.
inline const QString kApplicationName = QStringLiteral("Лорк");

// Keeps a caption out of what a screen reader reads where another control already says
// it: the counter's own name is "Ваша попытка № 2", and each difficulty box is named by
// the level beside it, so those captions would be read twice. The caption keeps its name
// for tools that list every control.
void hideFromScreenReaders(QWidget *caption);

// Has a screen reader call the game by its own name, "Лорк", where it names the application
// (Orca, stepping up from a control): Qt gives it the program's file name and its path.
// The window's title and the boxes' captions stay as they are. Call before the window shows.
void nameTheApplicationForScreenReaders();

// Has a screen reader say a sentence about `source`, politely: after what it is saying now,
// without cutting it off (Orca 48 speaks it at once all the same). Qt has announcements from
// 6.8 on; built with an older Qt, the game says nothing this way, and the reader still hears
// every handle's new name.
void announce(QWidget *source, const QString &text);

// From now on every box that opens right after a sentence holds back for it, listened to or
// not: the browser's page gives the game to whatever reader the browser serves, which
// neither Qt nor the game can see, and Orca drops a sentence of the page that it has not
// yet said when the box takes the focus.
void holdBoxesForSentences();

// How long a window that opens right after a sentence holds back, so that the screen reader
// has taken the sentence first. Orca handles a new window before the events still waiting in
// its queue, so a box that came at once could be read before the turn that brought it up; it
// has been seen to take a sentence a third of a second after it was sent.
inline constexpr int kAnnouncementLeadMs = 600;

// Returns once the last sentence is kAnnouncementLeadMs old, with events (but not the mouse
// and the keys) handled meanwhile, so the game goes on answering the reader. Returns at once
// when no sentence was said since the last call, as when no screen reader listens or Qt
// cannot announce, and when the system says that no reader takes the desktop's events
// (screenReaderListens): sighted play never waits.
void waitUntilAnnounced();

} // namespace lork
