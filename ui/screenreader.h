// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told about the window's controls.
#pragma once

class QString;
class QWidget;

namespace lork {

// Keeps a caption out of what a screen reader reads where another control already says
// it: the counter's own name is "Ваша попытка № 2", and each difficulty box is named by
// the level beside it, so those captions would be read twice. The caption keeps its name
// for tools that list every control.
void hideFromScreenReaders(QWidget *caption);

// Has a screen reader say a sentence about `source`, politely: after what it is saying now,
// without cutting it off. Qt has announcements from 6.8 on; built with an older Qt, the
// game says nothing this way, and the reader still hears every handle's new name.
void announce(QWidget *source, const QString &text);

} // namespace lork
